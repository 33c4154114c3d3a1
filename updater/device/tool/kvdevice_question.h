#pragma once
// A yes/no question on the terminal, for the commands that destroy data: the
// user answers on standard input while standard error shows the question.
// Without a terminal on both, or with --json (a script reads the output),
// nobody is asked.

#include <string>

namespace hvx::kvdevice {

enum class Answer { Yes, No, NobodyToAsk };

// Asks `question` unless `yes` answers it or nobody can be asked.
Answer AskOnTerminal(const std::string& question, bool yes, bool json);

}  // namespace hvx::kvdevice
