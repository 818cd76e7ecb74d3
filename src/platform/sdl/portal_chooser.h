// The desktop's own open dialog through its file-chooser portal (org.freedesktop.portal.FileChooser
// on the session bus, which GNOME, KDE and the others provide, sandboxed or not), spoken with
// libdbus on a private connection of our own.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"

struct DBusConnection;
struct DBusMessage;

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
  // Sends OpenFile on the session bus and gives a running portal a moment to take it. nullptr when
  // no portal takes it in that moment: no session bus, no portal service (none running and none to
  // start), a portal without the file chooser, an error reply. A portal the bus must start first
  // answers later; its request comes back still waiting to be taken, and Wait finds out.
  // `parent_window` is the portal's form of the game's window ("x11:1c00007"), or empty.
  static std::unique_ptr<PortalRequest> Open(const OpenDialogRequest& request,
                                             const std::string& parent_window);
  // Closes the dialog when it is still open (or may be).
  ~PortalRequest();
  PortalRequest(const PortalRequest&) = delete;
  PortalRequest& operator=(const PortalRequest&) = delete;

  // Waits for the portal's answer: the chosen path, or nothing on Cancel, on an answer that is no
  // local file, when the portal or the bus goes away, or once `stop` is set (looked at every 100 ms).
  DialogAnswer Wait(const std::atomic<bool>& stop);
  // After Wait: the portal never took the request (it refused it, or the bus did not start it in
  // time), so no dialog was shown and another chooser may be asked.
  bool Refused() const { return refused_; }

 private:
  enum class Taken { kYes, kNo, kNotYet };
  PortalRequest(DBusConnection* connection, uint32_t serial, std::string handle);
  // Reads until the reply to OpenFile comes, `until` passes or `stop` is set.
  Taken AwaitTaken(std::chrono::steady_clock::time_point until, const std::atomic<bool>* stop);
  // The next message: one that came while waiting to be taken, else one from the bus (reading for up
  // to 100 ms); nullptr when none came, and `gone` once the bus is gone.
  DBusMessage* NextMessage(bool& gone);

  DBusConnection* connection_;
  uint32_t serial_;     // OpenFile's, to know its reply
  std::string handle_;  // the request's object path, on which the Response signal comes
  std::string portal_;  // the portal's unique bus name once it took the request, to notice it going away
  std::chrono::steady_clock::time_point deadline_;  // for the bus to start a portal
  std::deque<DBusMessage*> early_;  // what came before the reply
  bool taken_ = false;
  bool answered_ = false;
  bool refused_ = false;
};

}  // namespace plat
