/*
 * Collects a command's findings as keys with values and writes them as text or JSON. Both printers
 * walk the same items in insertion order and branch on the type a value holds, with bool as the
 * last case. A list recurses in JSON, while the text form puts each of its objects on one line.
 * String values are escaped by JsonQuote in one form and passed through KvPrintableText in the
 * other.
 */
#include "updater/device/tool/kvdevice_report.h"

#include "updater/device/kv_usb_msc_dev_files.h"

#include <cstdio>

namespace hvx::kvdevice {

Report& Report::Add(const std::string& key) {
    for (auto& [k, v] : items_)
        if (k == key && std::holds_alternative<List>(v)) {
            // The returned reference holds until the next Add with the same key, which may move
            // the list's objects.
            auto& list = std::get<List>(v);
            list.emplace_back();
            return list.back();
        }
    // A new list starts with one object already in it. A key that so far holds a plain value gets
    // a second entry, as the search above matches lists only.
    items_.push_back({key, List(1)});
    return std::get<List>(items_.back().second).back();
}

std::string JsonQuote(const std::string& text) {
    std::string out = "\"";
    // Unsigned, so that bytes from 0x80 up are not taken for control characters where char is
    // signed; they pass through unchanged, and UTF-8 text stays UTF-8.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

void Report::PrintText(std::ostream& out, int indent) const {
    const std::string pad(static_cast<std::size_t>(indent), ' ');
    for (const auto& [key, value] : items_) {
        if (const auto* list = std::get_if<List>(&value)) {
            out << pad << key << ":\n";
            for (const Report& item : *list) {
                std::string line;
                // A list inside a list's object leaves just its key here; the JSON form prints it
                // in full.
                for (const auto& [k, v] : item.items_) {
                    line += line.empty() ? "" : ", ";
                    line += k + " ";
                    if (const auto* s = std::get_if<std::string>(&v))
                        line += updater::KvPrintableText(*s);
                    else if (const auto* n = std::get_if<std::int64_t>(&v))
                        line += std::to_string(*n);
                    else if (const auto* b = std::get_if<bool>(&v))
                        line += *b ? "yes" : "no";
                }
                out << pad << "  " << line << "\n";
            }
        } else if (const auto* s = std::get_if<std::string>(&value)) {
            out << pad << key << ": " << updater::KvPrintableText(*s) << "\n";
        } else if (const auto* n = std::get_if<std::int64_t>(&value)) {
            out << pad << key << ": " << *n << "\n";
        } else {
            out << pad << key << ": " << (std::get<bool>(value) ? "yes" : "no") << "\n";
        }
    }
}

void Report::PrintJson(std::ostream& out) const {
    out << "{";
    bool first = true;
    for (const auto& [key, value] : items_) {
        out << (first ? "" : ",") << JsonQuote(key) << ":";
        first = false;
        if (const auto* list = std::get_if<List>(&value)) {
            out << "[";
            for (std::size_t i = 0; i < list->size(); ++i) {
                if (i)
                    out << ",";
                (*list)[i].PrintJson(out);
            }
            out << "]";
        } else if (const auto* s = std::get_if<std::string>(&value)) {
            out << JsonQuote(*s);
        } else if (const auto* n = std::get_if<std::int64_t>(&value)) {
            out << *n;
        } else {
            out << (std::get<bool>(value) ? "true" : "false");
        }
    }
    out << "}";
}

}  // namespace hvx::kvdevice
