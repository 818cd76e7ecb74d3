/*
 * Asks the desktop's portal over D-Bus for a file and turns its answer into a path. Open connects,
 * subscribes to the signals, sends the call and briefly waits for the reply; Wait finishes that
 * wait if needed and then looks for the Response signal. A request goes from sent to taken to
 * answered, or ends up refused, and the destructor reads these flags to decide whether a dialog
 * must still be closed. Signals that overtake the reply are kept for Wait. Nothing here takes a
 * lock, so Open must have returned before Wait starts, and Wait before the destruction.
 */
#include "platform/sdl/portal_chooser.h"

#include <dbus/dbus.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace plat {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kFileChooser = "org.freedesktop.portal.FileChooser";
// Spoken by the object made for each dialog, not by the portal's main object: its Response signal
// brings the answer and its Close method ends the dialog.
constexpr const char* kRequest = "org.freedesktop.portal.Request";

// For private connections only: libdbus wants those closed explicitly before the last reference
// goes, and a shared one must not be closed by its user.
struct ConnectionCloser {
  void operator()(DBusConnection* c) const {
    dbus_connection_close(c);
    dbus_connection_unref(c);
  }
};
using ConnectionPtr = std::unique_ptr<DBusConnection, ConnectionCloser>;

// Gives back the one reference that a newly made or popped message carries. Where a message must
// outlive its pointer, release() hands that reference on, as AwaitTaken does for early_.
struct MessageUnref {
  void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};
using MessagePtr = std::unique_ptr<DBusMessage, MessageUnref>;

// Must be initialized before libdbus sees it and freed afterwards, as a set error owns its text; a
// copy would free that text twice.
struct Error {
  DBusError e;
  Error() { dbus_error_init(&e); }
  ~Error() { dbus_error_free(&e); }
  Error(const Error&) = delete;
  Error& operator=(const Error&) = delete;
};

// The session bus as the desktop announces it, or its usual socket. Never libdbus's autolaunch,
// which would start a bus of its own (where no portal lives) from inside the game.
std::string SessionBusAddress() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0')
    return address;
  // With XDG_RUNTIME_DIR at /run/user/1000 this gives "unix:path=/run/user/1000/bus", provided a
  // socket stands there. An empty result makes Open return null, and the caller turns to a chooser
  // program.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return {};
  std::string socket = std::string(runtime) + "/bus";
  struct stat st {};
  if (stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return {};
  // Some characters have a meaning of their own in a bus address, so the path is escaped; the
  // result is libdbus's memory and goes back through dbus_free.
  char* escaped = dbus_address_escape_value(socket.c_str());
  if (escaped == nullptr) return {};
  std::string address = std::string("unix:path=") + escaped;
  dbus_free(escaped);
  return address;
}

// ":1.42" -> "1_42", as the portal spells the sender in a request's object path.
std::string SenderPart(const char* unique_name) {
  std::string out = unique_name[0] == ':' ? unique_name + 1 : unique_name;
  for (char& c : out) {
    if (c == '.') c = '_';
  }
  return out;
}

// Appending fails only when memory runs out; one flag collects every step.
class Writer {
 public:
  bool ok() const { return ok_; }
  // Takes in the result of a step done outside the class. Once false, the flag stays false and
  // later appends are skipped.
  void Check(bool step) { ok_ = ok_ && step; }

  void String(DBusMessageIter* at, const std::string& s) {
    // libdbus takes the address of the value; for a string that is the address of a char pointer,
    // hence the local variable.
    const char* p = s.c_str();
    ok_ = ok_ && dbus_message_iter_append_basic(at, DBUS_TYPE_STRING, &p);
  }
  void Uint32(DBusMessageIter* at, dbus_uint32_t v) {
    ok_ = ok_ && dbus_message_iter_append_basic(at, DBUS_TYPE_UINT32, &v);
  }
  void Bool(DBusMessageIter* at, bool b) {
    // D-Bus booleans are 32 bits wide in memory, so the address of a one-byte bool would not do.
    dbus_bool_t v = b ? TRUE : FALSE;
    ok_ = ok_ && dbus_message_iter_append_basic(at, DBUS_TYPE_BOOLEAN, &v);
  }
  // One {sv} entry of the options; `value` writes the variant's content.
  template <typename F>
  void Option(DBusMessageIter* dict, const char* key, const char* signature, F value) {
    DBusMessageIter entry, variant;
    if (!ok_ || !dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry)) {
      ok_ = false;
      return;
    }
    String(&entry, key);
    if (ok_ && dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant)) {
      value(&variant);
      // The close stands left of the && so that it runs even after a failed step; with the
      // operands swapped, a failure would leave the container open.
      ok_ = dbus_message_iter_close_container(&entry, &variant) && ok_;
    } else {
      dbus_message_iter_abandon_container_if_open(&entry, &variant);
      ok_ = false;
    }
    ok_ = dbus_message_iter_close_container(dict, &entry) && ok_;
  }
  // A filter (sa(us)): its name and its glob patterns (kind 0).
  void Filter(DBusMessageIter* at, int container, const std::string& name,
              const std::vector<std::string>& globs) {
    // "Levels" with *.vrl and *.vrc becomes ("Levels", [(0, "*.vrl"), (0, "*.vrc")]). The
    // containers are closed in the reverse order of their opening, as libdbus requires.
    DBusMessageIter filter, list, pattern;
    if (!ok_ || !dbus_message_iter_open_container(at, container, nullptr, &filter)) {
      ok_ = false;
      return;
    }
    String(&filter, name);
    if (ok_ && dbus_message_iter_open_container(&filter, DBUS_TYPE_ARRAY, "(us)", &list)) {
      for (const std::string& glob : globs) {
        if (!ok_ || !dbus_message_iter_open_container(&list, DBUS_TYPE_STRUCT, nullptr, &pattern)) {
          ok_ = false;
          // Leaves the loop instead of returning, so that the list and the filter around it are
          // still closed.
          break;
        }
        Uint32(&pattern, 0);
        String(&pattern, glob);
        ok_ = dbus_message_iter_close_container(&list, &pattern) && ok_;
      }
      ok_ = dbus_message_iter_close_container(&filter, &list) && ok_;
    } else {
      ok_ = false;
    }
    ok_ = dbus_message_iter_close_container(at, &filter) && ok_;
  }

 private:
  bool ok_ = true;
};


// Builds the call's three arguments: parent window, title and a dictionary of options. Null when
// memory runs out at any step, so a half-built message is never sent.
MessagePtr OpenFileCall(const OpenDialogRequest& request, const std::string& parent_window,
                        const std::string& token) {
  MessagePtr call(dbus_message_new_method_call(kPortal, kPortalPath, kFileChooser, "OpenFile"));
  if (!call) return nullptr;
  DBusMessageIter args, options;
  dbus_message_iter_init_append(call.get(), &args);
  Writer w;
  w.String(&args, parent_window);
  w.String(&args, "Open");
  if (!w.ok() || !dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &options)) return nullptr;
  // The portal makes the request's path from this token, which is how Open can predict the path
  // before the reply.
  w.Option(&options, "handle_token", "s", [&](DBusMessageIter* v) { w.String(v, token); });
  w.Option(&options, "modal", "b", [&](DBusMessageIter* v) { w.Bool(v, true); });
  if (!request.filters.empty()) {
    w.Option(&options, "filters", "a(sa(us))", [&](DBusMessageIter* v) {
      DBusMessageIter list;
      if (!dbus_message_iter_open_container(v, DBUS_TYPE_ARRAY, "(sa(us))", &list)) return w.Check(false);
      for (const auto& [name, patterns] : request.filters)
        w.Filter(&list, DBUS_TYPE_STRUCT, name, FilterGlobs(patterns));
      w.Check(dbus_message_iter_close_container(v, &list));
    });
    // Preselects the first filter. It is built by the same function from the same data as its
    // entry in the list, because the portal expects the current filter to be one of those offered.
    const auto& [name, patterns] = request.filters.front();
    w.Option(&options, "current_filter", "(sa(us))",
             [&](DBusMessageIter* v) { w.Filter(v, DBUS_TYPE_STRUCT, name, FilterGlobs(patterns)); });
  }
  if (!request.initialDir.empty()) {
    // A byte string with its terminating zero, as the portal wants file names.
    w.Option(&options, "current_folder", "ay", [&](DBusMessageIter* v) {
      DBusMessageIter bytes;
      if (!dbus_message_iter_open_container(v, DBUS_TYPE_ARRAY, "y", &bytes)) return w.Check(false);
      const char* data = request.initialDir.c_str();
      // The + 1 counts the terminating zero: "/home" goes out as 6 bytes.
      w.Check(dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &data,
                                                   static_cast<int>(request.initialDir.size() + 1)));
      w.Check(dbus_message_iter_close_container(v, &bytes));
    });
  }
  if (!dbus_message_iter_close_container(&args, &options) || !w.ok()) return nullptr;
  return call;
}

// Tells the portal to take a dialog away; nobody waits for the reply.
void SendClose(DBusConnection* connection, const std::string& destination, const std::string& handle) {
  MessagePtr close(dbus_message_new_method_call(destination.c_str(), handle.c_str(), kRequest, "Close"));
  if (!close) return;
  dbus_message_set_no_reply(close.get(), TRUE);
  dbus_connection_send(connection, close.get(), nullptr);
  // The destructor closes the connection right after this, and a message still in the outgoing
  // queue would be lost.
  dbus_connection_flush(connection);
}

bool AddMatch(DBusConnection* connection, const std::string& rule) {
  // Passing an error makes libdbus wait for the bus's reply, so the rule is in force when this
  // returns true. Open relies on that when it sends its call afterwards.
  Error error;
  dbus_bus_add_match(connection, rule.c_str(), &error.e);
  return !dbus_error_is_set(&error.e);
}

// Every Response of the portal: the portal sends them to the asking connection only, and Wait
// picks ours by its path. Listening before the call means no answer can come too early, even from
// portals before version 0.9, which choose the request's path themselves.
std::string ResponseRule() {
  return "type='signal',sender='" + std::string(kPortal) + "',interface='" + kRequest + "',member='Response'";
}

// The first of the "uris" in a Response's results.
DialogAnswer FirstUri(DBusMessageIter* results) {
  // Walks the a{sv} dictionary entry by entry, skipping other keys. A missing "uris", one of
  // another type or an empty list all give no answer, which the caller treats like Cancel.
  if (dbus_message_iter_get_arg_type(results) != DBUS_TYPE_ARRAY) return std::nullopt;
  DBusMessageIter entries;
  dbus_message_iter_recurse(results, &entries);
  for (; dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&entries)) {
    DBusMessageIter entry, variant, uris;
    dbus_message_iter_recurse(&entries, &entry);
    if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING) continue;
    const char* key = nullptr;
    dbus_message_iter_get_basic(&entry, &key);
    if (std::string(key) != "uris" || !dbus_message_iter_next(&entry) ||
        dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_VARIANT)
      continue;
    dbus_message_iter_recurse(&entry, &variant);
    if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_ARRAY ||
        dbus_message_iter_get_element_type(&variant) != DBUS_TYPE_STRING)
      return std::nullopt;
    dbus_message_iter_recurse(&variant, &uris);
    // In an empty array the iterator stands on no element, so its type is not a string.
    if (dbus_message_iter_get_arg_type(&uris) != DBUS_TYPE_STRING) return std::nullopt;
    const char* uri = nullptr;
    dbus_message_iter_get_basic(&uris, &uri);
    return PathOfFileUri(uri);
  }
  return std::nullopt;
}

}  // namespace

// Splits at ';', trims blanks and drops empty items: " *.vrl ; ;*.*" gives "*.vrl" and "*". As a
// glob, "*.*" would miss names without a dot, so it becomes "*". The result is never empty; with
// no pattern left, it matches everything.
std::vector<std::string> FilterGlobs(const std::string& patterns) {
  std::vector<std::string> out;
  std::stringstream in(patterns);
  std::string item;
  while (std::getline(in, item, ';')) {
    size_t first = item.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    item = item.substr(first, item.find_last_not_of(' ') - first + 1);
    out.push_back(item == "*.*" ? "*" : item);
  }
  if (out.empty()) out.push_back("*");
  return out;
}

DialogAnswer PathOfFileUri(const std::string& uri) {
  std::string rest;
  if (uri.rfind("file:///", 0) == 0) {
    rest = uri.substr(7);
  } else if (uri.rfind("file://localhost/", 0) == 0) {
    rest = uri.substr(16);
  } else {
    return std::nullopt;
  }
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    // Both digits are checked first because std::stoi would throw on "zz" and accept "+1" or a
    // single digit.
    if (i + 2 >= rest.size() || !std::isxdigit(static_cast<unsigned char>(rest[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(rest[i + 2])))
      return std::nullopt;
    path += static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
    i += 2;
  }
  // A "%00" would cut the path short wherever it is used as a C string.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  return path;
}

std::unique_ptr<PortalRequest> PortalRequest::Open(const OpenDialogRequest& request,
                                                   const std::string& parent_window) {
  std::string address = SessionBusAddress();
  if (address.empty()) return nullptr;
  Error error;
  ConnectionPtr connection(dbus_connection_open_private(address.c_str(), &error.e));
  if (!connection) return nullptr;
  // Otherwise libdbus could end the whole process when the bus goes away; AwaitTaken and Wait
  // handle that loss themselves.
  dbus_connection_set_exit_on_disconnect(connection.get(), FALSE);
  if (!dbus_bus_register(connection.get(), &error.e)) return nullptr;

  // The request's path as current portals make it from our token.
  static std::atomic<unsigned> requests = 0;
  // The process id separates running games and the counter separates requests within one. Process
  // 4321 with the sender ":1.42" expects ".../request/1_42/vellorin4321_1" for its first dialog.
  std::string token = "vellorin" + std::to_string(getpid()) + "_" + std::to_string(++requests);
  std::string expected = std::string(kPortalPath) + "/request/" +
                         SenderPart(dbus_bus_get_unique_name(connection.get())) + "/" + token;
  // Both rules must stand before the call is sent. The second one reports a change of the portal's
  // owner, from which Wait learns that the portal has quit.
  if (!AddMatch(connection.get(), ResponseRule()) ||
      !AddMatch(connection.get(),
                "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                "member='NameOwnerChanged',arg0='" +
                    std::string(kPortal) + "'"))
    return nullptr;

  MessagePtr call = OpenFileCall(request, parent_window, token);
  dbus_uint32_t serial = 0;
  if (!call || !dbus_connection_send(connection.get(), call.get(), &serial)) return nullptr;
  // The request owns the connection from here on, so a return of null below also closes it through
  // the destructor.
  std::unique_ptr<PortalRequest> r(new PortalRequest(connection.release(), serial, std::move(expected)));
  // A running portal takes the request (or refuses it) at once. One the bus must start first takes
  // longer; the game goes on meanwhile and the waiting thread sees what becomes of it.
  if (r->AwaitTaken(std::chrono::steady_clock::now() + std::chrono::milliseconds(250), nullptr) == Taken::kNo)
    return nullptr;
  return r;
}

// Starts with the predicted path and the portal's well-known name; AwaitTaken replaces both with
// what the reply says. The 25 seconds run from here, so Open's 250 ms count towards them.
PortalRequest::PortalRequest(DBusConnection* connection, uint32_t serial, std::string handle)
    : connection_(connection),
      serial_(serial),
      handle_(std::move(handle)),
      portal_(kPortal),
      // The bus's own limit for starting a service.
      deadline_(std::chrono::steady_clock::now() + std::chrono::seconds(25)) {}

// An open dialog is closed first, while the connection still works. After an answer there is
// nothing to close, and after a refusal Wait has already sent the Close where one was needed.
PortalRequest::~PortalRequest() {
  // Not yet taken: the dialog may still come up, on the path our token gave it.
  if (!answered_ && !refused_ && dbus_connection_get_is_connected(connection_))
    SendClose(connection_, portal_, handle_);
  for (DBusMessage* m : early_) dbus_message_unref(m);
  ConnectionCloser()(connection_);
}

// Reads messages until the reply to our call arrives, `until` passes or `stop` is set; a null
// `stop` means only time ends the wait. Messages already queued are looked at before the clock.
// Each read lasts at most 100 ms, so a stop is noticed soon: with 250 ms to go, a quiet bus is
// read for about 100, 100 and 50 ms.
PortalRequest::Taken PortalRequest::AwaitTaken(std::chrono::steady_clock::time_point until,
                                               const std::atomic<bool>* stop) {
  while (!taken_ && (stop == nullptr || !*stop)) {
    MessagePtr message(dbus_connection_pop_message(connection_));
    if (!message) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return Taken::kNotYet;
      // A closed connection can still have messages queued, perhaps our reply, so the bus counts
      // as gone only when nothing is left to dispatch.
      if (!dbus_connection_read_write(connection_, static_cast<int>(std::min<int64_t>(left.count(), 100))) &&
          dbus_connection_get_dispatch_status(connection_) == DBUS_DISPATCH_COMPLETE) {
        refused_ = true;  // the bus is gone
        return Taken::kNo;
      }
      continue;
    }
    DBusMessage* m = message.get();
    const int type = dbus_message_get_type(m);
    if ((type == DBUS_MESSAGE_TYPE_METHOD_RETURN || type == DBUS_MESSAGE_TYPE_ERROR) &&
        dbus_message_get_reply_serial(m) == serial_) {
      Error error;
      const char* handle = nullptr;
      if (type == DBUS_MESSAGE_TYPE_ERROR ||
          !dbus_message_get_args(m, &error.e, DBUS_TYPE_OBJECT_PATH, &handle, DBUS_TYPE_INVALID)) {
        refused_ = true;
        return Taken::kNo;
      }
      // Older portals choose a path of their own, so the reply's path wins over the predicted one.
      // It is copied because the text belongs to the message, which is released on leaving this
      // block.
      handle_ = handle;
      // Now the portal's unique name, such as ":1.7", which is the form in which NameOwnerChanged
      // gives the old owner.
      if (const char* sender = dbus_message_get_sender(m); sender != nullptr) portal_ = sender;
      taken_ = true;
      break;
    }
    early_.push_back(message.release());  // a signal that came first, for Wait
  }
  return taken_ ? Taken::kYes : Taken::kNotYet;
}

// The caller owns the message returned. Null with `gone` false only means nothing has come yet.
// Messages set aside by AwaitTaken go first, which keeps the order of arrival and finds a Response
// that overtook the reply.
DBusMessage* PortalRequest::NextMessage(bool& gone) {
  gone = false;
  if (!early_.empty()) {
    DBusMessage* m = early_.front();
    early_.pop_front();
    return m;
  }
  if (DBusMessage* m = dbus_connection_pop_message(connection_)) return m;
  // Nothing queued: read for up to 100 ms; false once the bus is gone.
  gone = !dbus_connection_read_write(connection_, 100) &&
         dbus_connection_get_dispatch_status(connection_) == DBUS_DISPATCH_COMPLETE;
  return nullptr;
}

DialogAnswer PortalRequest::Wait(const std::atomic<bool>& stop) {
  if (!taken_) {
    const Taken taken = AwaitTaken(deadline_, &stop);
    // A wait ended by `stop` is no refusal: it passes on to the end of the method with both flags
    // unset, and the destructor then sends the Close.
    if (taken == Taken::kNo || (taken == Taken::kNotYet && !stop)) {
      // Refused, or never started: take away a dialog that might still come up, and say so.
      if (taken == Taken::kNotYet && dbus_connection_get_is_connected(connection_))
        SendClose(connection_, portal_, handle_);
      // Tells this empty answer apart from a Cancel, so that the caller can start a chooser
      // program, and spares the destructor a second Close.
      refused_ = true;
      return std::nullopt;
    }
  }
  while (!stop) {
    bool gone = false;
    MessagePtr message(NextMessage(gone));
    if (!message) {
      if (gone) {
        answered_ = true;
        return std::nullopt;
      }
      continue;
    }
    DBusMessage* m = message.get();
    // The match rule lets in the Response of any request on this connection, so the path decides
    // whether it is ours.
    if (dbus_message_is_signal(m, kRequest, "Response") && dbus_message_has_path(m, handle_.c_str())) {
      // Set before the contents are read: a Response ends the request even when it is malformed,
      // and no Close is due any more.
      answered_ = true;
      DBusMessageIter args;
      dbus_uint32_t response = 2;
      if (!dbus_message_iter_init(m, &args) || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_UINT32)
        return std::nullopt;
      dbus_message_iter_get_basic(&args, &response);
      // 0 is a choice, 1 Cancel, 2 anything else.
      if (response != 0 || !dbus_message_iter_next(&args)) return std::nullopt;
      return FirstUri(&args);
    }
    if (dbus_message_is_signal(m, DBUS_INTERFACE_DBUS, "NameOwnerChanged")) {
      const char *name = nullptr, *old_owner = nullptr, *new_owner = nullptr;
      Error error;
      // An empty new owner means the name was given up with no successor. For a portal at ":1.7"
      // the signal carries its name, ":1.7" and "". Without this check the wait would go on until
      // `stop`, as no Response can come.
      if (dbus_message_get_args(m, &error.e, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &old_owner,
                                DBUS_TYPE_STRING, &new_owner, DBUS_TYPE_INVALID) &&
          portal_ == old_owner && *new_owner == '\0') {
        answered_ = true;  // the portal is gone, and its dialog with it
        return std::nullopt;
      }
    }
    // Made by libdbus itself when the connection drops, not sent by the bus, so it needs no match
    // rule.
    if (dbus_message_is_signal(m, DBUS_INTERFACE_LOCAL, "Disconnected")) {
      answered_ = true;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace plat
