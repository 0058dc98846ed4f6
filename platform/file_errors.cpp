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
