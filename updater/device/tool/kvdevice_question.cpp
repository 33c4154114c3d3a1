/*
 * Puts a yes/no question to the user and treats whatever is not a plain yes as no.
 */
#include "updater/device/tool/kvdevice_question.h"

#include "platform/process.h"

#include <iostream>

namespace hvx::kvdevice {

Answer AskOnTerminal(const std::string& question, bool yes, bool json) {
    if (yes)
        return Answer::Yes;
    if (json || !platform::is_terminal(platform::StandardStream::Input) ||
        !platform::is_terminal(platform::StandardStream::Error))
        return Answer::NobodyToAsk;
    std::cerr << question << "\nAnswer yes or no [y/N]: " << std::flush;
    std::string line;
    // At end of input the line stays empty, which counts as no, so closing the input confirms
    // nothing.
    std::getline(std::cin, line);
    return line == "y" || line == "Y" || line == "yes" || line == "Yes" ? Answer::Yes : Answer::No;
}

}  // namespace hvx::kvdevice
