// The desktop's own open dialog through its file-chooser portal (org.freedesktop.portal.FileChooser
// on the session bus, which GNOME, KDE and the others provide, sandboxed or not), spoken with
// libdbus on a private connection of our own.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"

struct DBusConnection;

namespace plat {

// "file:///levels/my%20level.vrc" -> "/levels/my level.vrc"; nothing for another scheme or a
// malformed escape.
DialogAnswer PathOfFileUri(const std::string& uri);

// A filter's patterns as globs: "*.vrl;*.vrc" -> {"*.vrl", "*.vrc"}; the toolkit's "*.*" means every
// file, and no pattern at all means every file too.
std::vector<std::string> FilterGlobs(const std::string& patterns);

// One OpenFile request. Not thread-safe: one thread at a time uses it (the constructor's, then the
// waiting thread, then the destructor's).
class PortalRequest {
 public:
  // Sends OpenFile on the session bus; nullptr when no portal answers it: no session bus, no portal
  // service (none running and none to start), a portal without the file chooser, an error reply.
  // `parent_window` is the portal's form of the game's window ("x11:1c00007"), or empty.
  static std::unique_ptr<PortalRequest> Open(const OpenDialogRequest& request,
                                             const std::string& parent_window);
  // Closes the dialog when it is still open.
  ~PortalRequest();
  PortalRequest(const PortalRequest&) = delete;
  PortalRequest& operator=(const PortalRequest&) = delete;

  // Waits for the portal's answer: the chosen path, or nothing on Cancel, on an answer that is no
  // local file, when the portal or the bus goes away, or once `stop` is set (looked at every 100 ms).
  DialogAnswer Wait(const std::atomic<bool>& stop);

 private:
  PortalRequest(DBusConnection* connection, std::string handle, std::string portal);

  DBusConnection* connection_;
  std::string handle_;  // the request's object path, on which the Response signal comes
  std::string portal_;  // the portal's unique bus name, to notice it going away
  bool answered_ = false;
};

}  // namespace plat
