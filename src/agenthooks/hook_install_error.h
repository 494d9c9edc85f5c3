#pragma once

#include <string>
#include <string_view>

namespace vigilix {

// Why a hooks file could not be changed: the user-facing message, localized. Failures of the
// platform (reading, folders, JSON) carry the platform's own description.
struct VGXHookInstallError {
  std::string errorDescription;

  static VGXHookInstallError notAnObject();  // "The hooks file is not a JSON object."
  static VGXHookInstallError fileChanged();  // "The file changed while installing — Try Again"
  static VGXHookInstallError writeFailed();  // "Couldn't write the hooks file."
  static VGXHookInstallError lockFailed();   // "Couldn't lock the hooks file."
  // A folder that users other than its owner can write to, unless it is sticky and the hooks
  // file is the user's own: links and files planted there would be followed or replaced.
  static VGXHookInstallError unsafeFolder(std::string_view folder);
  // A value we would have to replace to add our entries, named by its key path ("hooks.Stop").
  static VGXHookInstallError unexpectedShape(std::string_view keyPath);
  // Something in the hooks file's place that is no plain file (a pipe, a device, a folder), or
  // a file over the size any hooks file has: never read, never replaced.
  static VGXHookInstallError notAFile(std::string_view path);
  static VGXHookInstallError tooLarge(std::string_view path);
  // A hooks file that stayed empty while it was read again: the moment a tool saving it in
  // place leaves it empty, or a file nobody fills. Never replaced, so a save is never lost.
  static VGXHookInstallError emptyFile(std::string_view path);

  bool operator==(const VGXHookInstallError&) const = default;
};

}  // namespace vigilix
