#include "platform/file_errors.h"

std::string FileErrorMessage(std::string_view Action, std::string_view FullPath,
                             std::string_view SystemDescription) {
  while (!SystemDescription.empty() &&
         (static_cast<unsigned char>(SystemDescription.back()) <= 32 ||
          SystemDescription.back() == '.')) {
    SystemDescription.remove_suffix(1);
  }
  std::string message;
  message.append(Action).append(" \"").append(FullPath).append("\". ").append(SystemDescription);
  return message;
}

std::string FileChangedMessage(TFileChange What, std::string_view FullPath) {
  static constexpr std::string_view Done[] = {"opened", "changed", "replaced", "deleted"};
  std::string Message;
  Message.append("The file \"").append(FullPath).append("\" was ");
  Message.append(Done[static_cast<int>(What)]);
  Message.append(" by another program during the repair. Nothing was written to it");
  return Message;
}
