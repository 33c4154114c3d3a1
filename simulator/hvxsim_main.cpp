// hvxsim: create, plug, unplug, list and show virtual devices in a folder.

#include "simulator/sim_folder.h"
#include "simulator/virtual_recorder.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

using hvx::sim::SimFolder;

const char* kUsage =
    "usage: hvxsim [--dir FOLDER] COMMAND [ARGS]\n"
    "\n"
    "FOLDER defaults to $HVX_SIM. Commands:\n"
    "  create NAME [options]   make a virtual device (plugged in unless --unplugged)\n"
    "      --kind recorder|disk      device kind (default recorder)\n"
    "      --model ID                recorder model identifier (default R42)\n"
    "      --letter L                drive letter (default: first free from D)\n"
    "      --type removable|fixed|cdrom   drive type (default removable)\n"
    "      --vendor TEXT --product TEXT --revision TEXT   INQUIRY identity\n"
    "      --pad zero|space          padding of the vendor field (default zero)\n"
    "      --card-mb N               card size in MiB (default 7680)\n"
    "      --no-card                 no card inserted\n"
    "      --unplugged               create without plugging in\n"
    "  plug NAME | unplug NAME     plug in or pull out\n"
    "  insert-card NAME | remove-card NAME\n"
    "  remove NAME                 delete the device and its files\n"
    "  list                        one line per device\n"
    "  show NAME                   description, card and INQUIRY answer\n";

int fail(const std::string& message) {
    std::cerr << "hvxsim: " << message << "\n";
    return 1;
}

int usage_error(const std::string& message) {
    std::cerr << "hvxsim: " << message << "\n\n" << kUsage;
    return 2;
}

std::string hex_dump(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    char buffer[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, "%02x", bytes[i]);
        out += buffer;
        if (i + 1 < bytes.size())
            out += (i % 16 == 15) ? "\n             " : " ";
    }
    return out;
}

int create(SimFolder& folder, const std::vector<std::string>& args) {
    if (args.empty())
        return usage_error("create needs a device name");
    SimFolder::CreateOptions options;
    auto& d = options.description;
    d.extra["model"] = "R42";
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& flag = args[i];
        auto value = [&]() -> const std::string* {
            if (i + 1 >= args.size())
                return nullptr;
            return &args[++i];
        };
        if (flag == "--no-card") {
            options.card = false;
        } else if (flag == "--unplugged") {
            options.plugged = false;
        } else if (flag == "--kind" || flag == "--model" || flag == "--letter" || flag == "--type" ||
                   flag == "--vendor" || flag == "--product" || flag == "--revision" || flag == "--pad" ||
                   flag == "--card-mb") {
            const std::string* v = value();
            if (!v)
                return usage_error(flag + " needs a value");
            std::string key = flag == "--kind" ? "kind" : flag == "--letter" ? "letter" : flag == "--type" ? "drive_type"
                            : flag == "--vendor" ? "vendor" : flag == "--product" ? "product"
                            : flag == "--revision" ? "revision" : flag == "--pad" ? "vendor_padding"
                            : flag == "--model" ? "model" : "card_mb";
            std::string given = *v;
            if (key == "letter" && given.size() == 1) {
                given[0] = char(std::toupper(static_cast<unsigned char>(given[0])));
                options.letter_given = true;
            }
            if (key == "card_mb" && v->find_first_not_of("0123456789") != std::string::npos)
                return usage_error("--card-mb needs a whole number");
            if (key == "model" && (v->empty() || v->size() > 31))
                return usage_error("--model needs 1 to 31 characters");
            // Route every value through the description parser so the rules live in one place.
            if (auto bad = hvx::sim::parse_description(key + "=" + given, d))
                return usage_error(flag + ": " + bad->message);
        } else {
            return usage_error("unknown option '" + flag + "'");
        }
    }
    if (d.kind == "disk" && d.vendor == "HVX")
        d.vendor = "GENERIC";
    if (auto err = folder.create(args[0], options); !err.empty())
        return fail(err);
    auto entry = folder.find(args[0]);
    std::cout << "created " << args[0] << " as drive " << entry->description.letter << ":"
              << (options.plugged ? " (plugged in)" : " (unplugged)") << "\n";
    return 0;
}

int list(SimFolder& folder) {
    std::vector<std::string> errors;
    for (const auto& e : folder.list(&errors)) {
        const auto& d = e.description;
        auto model = d.extra.count("model") ? d.extra.at("model") : "-";
        bool card = folder.open_device(d)->medium().has_value();
        std::cout << d.name << "\t" << d.letter << ":\t" << d.kind << "\t" << model << "\t"
                  << (e.plugged ? "plugged" : "unplugged") << "\t" << (card ? "card" : "no-card") << "\n";
    }
    for (const auto& err : errors)
        std::cerr << "hvxsim: " << err << "\n";
    return errors.empty() ? 0 : 1;
}

int show(SimFolder& folder, const std::string& name) {
    std::string err;
    auto entry = folder.find(name, &err);
    if (!entry)
        return fail(err);
    auto device = folder.open_device(entry->description);
    std::cout << "name:        " << name << "\n"
              << "state:       " << (entry->plugged ? "plugged" : "unplugged") << "\n"
              << "folder:      " << folder.device_folder(name).string() << "\n";
    if (auto card = device->mounted_folder())
        std::cout << "card:        " << card->string() << " (" << device->medium()->sectors << " sectors)\n";
    else
        std::cout << "card:        none\n";
    auto inquiry = device->execute({0x12, 0, 0, 0, 36, 0}, {}, 36).data;
    std::cout << "inquiry:     " << hex_dump(inquiry) << "\n"
              << "description:\n"
              << entry->description.to_text();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string dir;
    if (const char* env = std::getenv("HVX_SIM"))
        dir = env;
    while (!args.empty() && args[0].starts_with("-")) {
        if (args[0] == "--help" || args[0] == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (args[0] == "--dir" && args.size() >= 2) {
            dir = args[1];
            args.erase(args.begin(), args.begin() + 2);
            continue;
        }
        return usage_error("unknown option '" + args[0] + "'");
    }
    if (args.empty())
        return usage_error("no command given");
    if (dir.empty())
        return usage_error("no device folder: pass --dir or set HVX_SIM");

    SimFolder folder(dir);
    const std::string command = args[0];
    std::vector<std::string> rest(args.begin() + 1, args.end());
    auto one_name = [&](auto operation) -> int {
        if (rest.size() != 1)
            return usage_error(command + " needs exactly one device name");
        auto err = operation(rest[0]);
        return err.empty() ? 0 : fail(err);
    };

    if (command == "create")
        return create(folder, rest);
    if (command == "plug")
        return one_name([&](const std::string& n) { return folder.plug(n); });
    if (command == "unplug")
        return one_name([&](const std::string& n) { return folder.unplug(n); });
    if (command == "insert-card")
        return one_name([&](const std::string& n) { return folder.insert_card(n); });
    if (command == "remove-card")
        return one_name([&](const std::string& n) { return folder.remove_card(n); });
    if (command == "remove")
        return one_name([&](const std::string& n) { return folder.destroy(n); });
    if (command == "list")
        return rest.empty() ? list(folder) : usage_error("list takes no arguments");
    if (command == "show")
        return rest.size() == 1 ? show(folder, rest[0]) : usage_error("show needs exactly one device name");
    return usage_error("unknown command '" + command + "'");
}
