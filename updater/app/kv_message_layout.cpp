#include "updater/app/kv_message_layout.h"

#include "updater/app/kv_application.h"

#include <algorithm>

namespace hvx::updater {

namespace {
constexpr int kMargin = 15;
constexpr int kButtonGap = 4;
constexpr int kExpandId = 1009;
constexpr int kCollapseId = 1008;
}  // namespace

KvSize MeasureMessageText(const std::string& text, int screenWidth, int leftOffset, int tabWidth,
                          const std::function<KvSize(const std::string&)>& measure) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            // A line feed at the very end starts no new line.
            if (start < text.size() || lines.empty())
                lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    KvSize total;
    const int wrapLimit = screenWidth * 3 / 5;
    for (const std::string& line : lines) {
        std::string plain;
        int tabs = 0;
        for (char c : line) {
            if (c == '\t')
                ++tabs;
            else if (c != '\r')
                plain += c;
        }
        KvSize size = measure(plain);
        size.width += tabs * tabWidth;
        if (size.width > wrapLimit) {
            int wrapWidth = std::max(1, wrapLimit - (leftOffset + 45));
            int rows = (size.width + wrapWidth - 1) / wrapWidth;
            size.width = wrapWidth;
            size.height *= rows;
        }
        total.width = std::max(total.width, size.width);
        total.height += size.height;
    }
    return total;
}

MessageLayout ComputeMessageLayout(const MessageLayoutInput& in) {
    MessageLayout out;
    out.hasDetails = !in.details.empty();
    out.question = in.type == kMessageQuestion;
    out.textSize = MeasureMessageText(in.text, in.screenWidth, in.icon.width, in.tabWidth, in.measure);
    out.detailsSize = out.hasDetails ? MeasureMessageText(in.details, in.screenWidth, 0, in.tabWidth, in.measure)
                                     : KvSize{};

    out.icon = {kMargin, kMargin, in.icon.width, in.icon.height};
    out.text = {out.icon.Right() + kMargin, kMargin, out.textSize.width, out.textSize.height};
    int lineHeight = in.measure("Ag").height;
    if (out.textSize.height == lineHeight)
        out.text.y = in.icon.height / 2 - lineHeight / 2 + kMargin;

    int bottom = std::max(out.icon.Bottom(), out.text.Bottom());
    out.details = {kMargin, bottom + in.button.height + 46, out.detailsSize.width, out.detailsSize.height};
    int separatorWidth = std::max(out.text.Right() + kMargin, out.hasDetails ? out.details.Right() + kMargin : 0);
    out.separator = {0, bottom + in.button.height + 30, separatorWidth, 1};

    if (out.question)
        out.buttonIds = {6, 7};
    else
        out.buttonIds = {1};
    int visibleButtons = static_cast<int>(out.buttonIds.size()) + (out.hasDetails ? 1 : 0);

    out.clientWidth = std::max({visibleButtons * (in.button.width + kButtonGap) + 26, out.text.Right() + kMargin,
                                out.hasDetails ? out.details.Right() + kMargin : 0});
    int rowWidth = visibleButtons * in.button.width + (visibleButtons - 1) * kButtonGap;
    int x = (out.clientWidth - rowWidth) / 2;
    int y = bottom + kMargin;
    for (std::size_t i = 0; i < out.buttonIds.size(); ++i) {
        out.buttons.push_back({x, y, in.button.width, in.button.height});
        x += in.button.width + kButtonGap;
    }
    if (out.hasDetails) {
        // Expand and collapse share one place; only one of them is shown.
        out.buttonIds.push_back(kExpandId);
        out.buttons.push_back({x, y, in.button.width, in.button.height});
        out.buttonIds.push_back(kCollapseId);
        out.buttons.push_back({x, y, in.button.width, in.button.height});
    }
    out.collapsedHeight = out.separator.Bottom();
    out.expandedHeight = out.hasDetails ? out.details.Bottom() + kMargin : out.collapsedHeight;
    return out;
}

}  // namespace hvx::updater
