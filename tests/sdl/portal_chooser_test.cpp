// The open dialog through the desktop's file-chooser portal, against a small fake portal on a
// private session bus (a dbus-daemon of the test's own, with no services to start): what OpenFile
// carries, how each kind of answer arrives, the fallback to a chooser program when no portal
// answers, and the dialog taken away when the game no longer waits for it.
#include <dbus/dbus.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/errors.h"
#include "platform/sdl/file_chooser.h"
#include "platform/sdl/portal_chooser.h"
#include "answer_collector.h"
#include "saved_environment.h"

extern char** environ;

namespace plat {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// An absolute path, because posix_spawn does not search PATH. SetUp probes the same path and skips
// the test when it cannot be executed.
constexpr const char* kDaemon = "/usr/bin/dbus-daemon";

// Escapes are decoded once, so %25 ends as a plain percent sign and %2f as a slash. An empty host
// and localhost both mean this machine; another host or scheme gives no path. A cut-off escape,
// one with non-hex digits, or %00, which would end a C string early, rejects the whole URI.
TEST(PathOfFileUriTest, Cases) {
  const struct {
    const char* uri;
    DialogAnswer path;
  } cases[] = {
      {"file:///levels/a.vrl", "/levels/a.vrl"},
      {"file:///levels/my%20level%20%C3%A9.vrc", "/levels/my level \xC3\xA9.vrc"},
      {"file://localhost/x%2fy", "/x/y"},
      {"file:///100%25", "/100%"},
      {"file:///bad%2", std::nullopt},
      {"file:///bad%zz", std::nullopt},
      {"file:///nul%00", std::nullopt},
      {"file://server/share/a.vrl", std::nullopt},
      {"https://example.org/a.vrl", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PathOfFileUri(c.uri), c.path) << c.uri;
  }
}

// A session bus of the test's own; DBUS_SESSION_BUS_ADDRESS points at it while it lives.
class PrivateBus {
 public:
  // Writes the configuration, starts the daemon and blocks until it has printed its address, so
  // the bus can be connected to as soon as the constructor returns. If the pipe or the start
  // fails, address_ stays empty, and SetUp asserts on that.
  explicit PrivateBus(const fs::path& dir) {
    fs::path config = dir / "bus.conf";
    // The socket gets a name of the daemon's choosing inside dir, which is why the address has to
    // be read back from its output. The policy lets any connection own any name; without that
    // FakePortal could not claim the portal's name.
    std::ofstream(config)
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:dir="
        << dir.string()
        << "</listen><auth>EXTERNAL</auth>"
           "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // --print-address writes to standard output, which becomes the pipe's write end in the child.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // As root it complains that it may not raise its file limit; nothing the test needs.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string config_arg = "--config-file=" + config.string();
    // --nofork keeps the daemon in the spawned process, so pid_ is the process that the destructor
    // signals and waits for.
    std::vector<char*> argv = {const_cast<char*>(kDaemon), config_arg.data(), const_cast<char*>("--nofork"),
                               const_cast<char*>("--print-address"), nullptr};
    if (posix_spawn(&pid_, kDaemon, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its own write end before reading: if the daemon died without
    // printing a line, read would otherwise wait forever instead of reporting the end of the pipe.
    close(fds[1]);
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') address_ += c;
    close(fds[0]);
  }
  ~PrivateBus() {
    if (pid_ > 0) {
      // Waiting after the signal reaps the child and makes sure the daemon has ended before
      // TearDown deletes the folder with its socket.
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& Address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

// What a fake portal does with OpenFile.
enum class Reply {
  kChoose,         // Response 0 with the given URI
  kCancel,         // Response 1
  kOther,          // Response 2 (the dialog failed)
  kNoUris,         // Response 0 without "uris"
  kOldPath,        // like kChoose, but on a path the portal chose (portals before 0.9)
  kKeepOpen,       // no Response until Close
  kNoFileChooser,  // a portal without the file chooser: UnknownMethod
};

// The defaulted comparison below lets EXPECT_EQ compare whole filter lists, including the order of
// the patterns.
struct Filter {
  std::string name;
  std::vector<std::string> globs;
  bool operator==(const Filter&) const = default;
};

// What the portal received.
struct Seen {
  // The counters calls, closes and held add up over the portal's life; the other fields describe
  // the latest answered OpenFile call.
  int calls = 0;
  std::string parent, title, token, folder;
  bool modal = false;
  std::vector<Filter> filters;
  std::optional<Filter> current_filter;
  int closes = 0;
  int held = 0;  // OpenFile calls whose reply is kept back
};

// The portal: org.freedesktop.portal.Desktop with OpenFile, answering on its own thread.
class FakePortal {
 public:
  // `hold`: OpenFile's reply is kept back until Release, as while the bus is still starting a portal.
  FakePortal(const std::string& address, Reply reply, std::string uri = {}, bool hold = false)
      : reply_(reply), uri_(std::move(uri)), hold_(hold) {
    DBusError error;
    dbus_error_init(&error);
    // A private connection is not shared with other users of the same address in this process, and
    // it may be closed explicitly, which Leave relies on to make the name disappear.
    connection_ = dbus_connection_open_private(address.c_str(), &error);
    // The order matters: a connection must register with the bus before it can request a name.
    // DO_NOT_QUEUE turns a name that is still taken into an immediate failure rather than a place
    // in the queue, where calls would go to the other owner.
    if (connection_ == nullptr || !dbus_bus_register(connection_, &error) ||
        dbus_bus_request_name(connection_, "org.freedesktop.portal.Desktop", DBUS_NAME_FLAG_DO_NOT_QUEUE,
                              &error) != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
      ADD_FAILURE() << "the fake portal could not start: " << (error.message ? error.message : "");
      dbus_error_free(&error);
      return;
    }
    // Started last, in the constructor's body, when the connection is ready and the mutex,
    // condition variable and seen_, declared after thread_, have been constructed. After a failed
    // start there is no thread, which Leave allows for.
    thread_ = std::thread([this] { Serve(); });
  }
  ~FakePortal() {
    // Joining the thread first means that Serve can no longer touch held_ when the reference is
    // dropped. A call that was never released goes unanswered.
    Leave();
    if (held_ != nullptr) dbus_message_unref(held_);
  }
  // Sets a flag and nothing more. Serve notices it on its next round and sends the answer itself,
  // so the connection is not used from the test's thread while Serve runs.
  void Release() { released_ = true; }

  // Ends the portal: its name leaves the bus.
  void Leave() {
    // Stop, join, then close: Serve must be done with the connection before it goes. A private
    // connection has to be closed before its last reference is dropped. Clearing the pointer makes
    // a second call harmless, as when the destructor runs after a test has called Leave.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (connection_ != nullptr) {
      dbus_connection_close(connection_);
      dbus_connection_unref(connection_);
      connection_ = nullptr;
    }
  }
  Seen Get() {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  // Waits until `ready` holds for what the portal saw.
  bool WaitFor(const std::function<bool(const Seen&)>& ready) {
    std::unique_lock lock(mutex_);
    // The condition is checked before waiting, so something the portal saw earlier counts too.
    // After 10 seconds without it the result is false.
    return cv_.wait_for(lock, 10s, [&] { return ready(seen_); });
  }

 private:
  // A value of another type reads as an empty string, so a wrongly typed argument shows up as a
  // failed comparison. The characters belong to the message; returning std::string copies them
  // before it is released.
  static std::string String(DBusMessageIter* it) {
    const char* s = "";
    if (dbus_message_iter_get_arg_type(it) == DBUS_TYPE_STRING) dbus_message_iter_get_basic(it, &s);
    return s;
  }
  // Reads one filter, a struct of a name and an array of (kind, pattern) structs. The iterator
  // enters each container with recurse and moves along its fields with next.
  static Filter ReadFilter(DBusMessageIter* it) {
    Filter f;
    DBusMessageIter fields, list, pattern;
    dbus_message_iter_recurse(it, &fields);
    f.name = String(&fields);
    dbus_message_iter_next(&fields);
    dbus_message_iter_recurse(&fields, &list);
    for (; dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRUCT; dbus_message_iter_next(&list)) {
      dbus_message_iter_recurse(&list, &pattern);
      dbus_uint32_t kind = 9;
      dbus_message_iter_get_basic(&pattern, &kind);
      dbus_message_iter_next(&pattern);
      // Kind 0 is a glob pattern. Another kind gets a prefix, so that it cannot compare equal to
      // the plain globs the tests expect.
      f.globs.push_back((kind == 0 ? "" : "mime:") + String(&pattern));
    }
    return f;
  }
  // The call's arguments are the parent window, the title and a dictionary from option names to
  // variants. The value sits one level deeper than its entry, inside the variant, hence the second
  // recurse. Options not named here are passed over, and absent ones leave the defaults in seen.
  void ReadOpenFile(DBusMessage* m, Seen& seen) {
    DBusMessageIter args, options, entry, value;
    dbus_message_iter_init(m, &args);
    seen.parent = String(&args);
    dbus_message_iter_next(&args);
    seen.title = String(&args);
    dbus_message_iter_next(&args);
    dbus_message_iter_recurse(&args, &options);
    for (; dbus_message_iter_get_arg_type(&options) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&options)) {
      dbus_message_iter_recurse(&options, &entry);
      std::string key = String(&entry);
      dbus_message_iter_next(&entry);
      dbus_message_iter_recurse(&entry, &value);
      if (key == "handle_token") {
        seen.token = String(&value);
      } else if (key == "modal") {
        // A D-Bus boolean is written as a dbus_bool_t, which is wider than bool, so it is read
        // into a variable of that type and then converted.
        dbus_bool_t b = FALSE;
        dbus_message_iter_get_basic(&value, &b);
        seen.modal = b;
      } else if (key == "filters") {
        DBusMessageIter list;
        dbus_message_iter_recurse(&value, &list);
        for (; dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRUCT; dbus_message_iter_next(&list))
          seen.filters.push_back(ReadFilter(&list));
      } else if (key == "current_filter") {
        seen.current_filter = ReadFilter(&value);
      } else if (key == "current_folder") {
        DBusMessageIter bytes;
        dbus_message_iter_recurse(&value, &bytes);
        const char* data = nullptr;
        int n = 0;
        // The folder travels as an array of bytes, not as a string. Taking the length from the
        // message keeps a terminating zero byte, which the test expects to find.
        dbus_message_iter_get_fixed_array(&bytes, &data, &n);
        seen.folder.assign(data, static_cast<size_t>(n));
      }
    }
  }
  // Emits the request's Response signal: a code and a dictionary of results, which is empty
  // without a URI. Nested containers must be closed in the reverse order of opening. The signal
  // names no destination, so the bus delivers it to connections whose match rules fit.
  void Respond(const std::string& handle, dbus_uint32_t code, bool with_uri) {
    DBusMessage* signal =
        dbus_message_new_signal(handle.c_str(), "org.freedesktop.portal.Request", "Response");
    DBusMessageIter args, results, entry, variant, uris;
    dbus_message_iter_init_append(signal, &args);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &code);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &results);
    if (with_uri) {
      const char* key = "uris";
      // The append function takes the address of the value, which for a string is the address of a
      // pointer, so key and uri need variables of their own.
      const char* uri = uri_.c_str();
      dbus_message_iter_open_container(&results, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
      dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
      dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &variant);
      dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &uris);
      dbus_message_iter_append_basic(&uris, DBUS_TYPE_STRING, &uri);
      dbus_message_iter_close_container(&variant, &uris);
      dbus_message_iter_close_container(&entry, &variant);
      dbus_message_iter_close_container(&results, &entry);
    }
    dbus_message_iter_close_container(&args, &results);
    dbus_connection_send(connection_, signal, nullptr);
    dbus_message_unref(signal);
  }
  void Serve() {
    while (!stop_) {
      // Takes queued messages until none is left and only then reads from the socket, for at most
      // 20 ms. That bounds how long stop_ or released_ can go unnoticed on a quiet bus. Messages
      // not matched below are dropped without a reply.
      DBusMessage* m = dbus_connection_pop_message(connection_);
      // Checked on each round, whether or not a message came, because Release sends nothing that
      // would wake the loop.
      if (held_ != nullptr && released_) {
        Answer(held_);
        dbus_message_unref(held_);
        held_ = nullptr;
      }
      if (m == nullptr) {
        dbus_connection_read_write(connection_, 20);
        continue;
      }
      if (dbus_message_is_method_call(m, "org.freedesktop.portal.FileChooser", "OpenFile") && hold_ &&
          !released_) {
        // The extra reference keeps the call alive past the unref at the end of this round, since
        // the reply has to be built from it later. Serve goes on handling other messages
        // meanwhile, so a Close is still counted.
        held_ = dbus_message_ref(m);
        std::lock_guard lock(mutex_);
        ++seen_.held;
        cv_.notify_all();
      } else if (dbus_message_is_method_call(m, "org.freedesktop.portal.FileChooser", "OpenFile")) {
        Answer(m);
      } else if (dbus_message_is_method_call(m, "org.freedesktop.portal.Request", "Close")) {
        std::lock_guard lock(mutex_);
        ++seen_.closes;
        cv_.notify_all();
      }
      dbus_message_unref(m);
    }
  }
  // Parses the request into a local Seen, sends the reply and any Response, and publishes the
  // result last. A test that waits for calls to rise therefore continues once these messages have
  // been handed to the connection.
  void Answer(DBusMessage* call) {
    Seen seen;
    ReadOpenFile(call, seen);
    if (reply_ == Reply::kNoFileChooser) {
      DBusMessage* error = dbus_message_new_error(call, DBUS_ERROR_UNKNOWN_METHOD, "No such interface");
      dbus_connection_send(connection_, error, nullptr);
      dbus_message_unref(error);
    } else {
      // Request paths contain the caller's unique bus name without its colon and with dots as
      // underscores: ":1.42" becomes "1_42". Together with the token this lets a caller work out
      // the path before the reply arrives.
      std::string sender = dbus_message_get_sender(call) + 1;
      for (char& c : sender) {
        if (c == '.') c = '_';
      }
      // The old-style path contains neither sender nor token, so the chooser can learn it only
      // from the reply.
      std::string handle = reply_ == Reply::kOldPath
                               ? "/org/freedesktop/portal/desktop/request/old/42"
                               : "/org/freedesktop/portal/desktop/request/" + sender + "/" + seen.token;
      DBusMessage* reply = dbus_message_new_method_return(call);
      const char* path = handle.c_str();
      dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &path, DBUS_TYPE_INVALID);
      // The method reply goes out before the Response, so the caller receives the request's path
      // before the signal sent on it.
      dbus_connection_send(connection_, reply, nullptr);
      dbus_message_unref(reply);
      // kKeepOpen matches none of these cases: the request is accepted and the dialog stays
      // unanswered.
      if (reply_ == Reply::kChoose || reply_ == Reply::kOldPath) Respond(handle, 0, true);
      if (reply_ == Reply::kCancel) Respond(handle, 1, false);
      if (reply_ == Reply::kOther) Respond(handle, 2, false);
      if (reply_ == Reply::kNoUris) Respond(handle, 0, false);
      dbus_connection_flush(connection_);
    }
    std::lock_guard lock(mutex_);
    // seen_ is replaced as a whole below, so the running counters are carried over first; a held
    // count of 1 is still 1 after the call has been released and answered.
    seen.calls = seen_.calls + 1;
    seen.closes = seen_.closes;
    seen.held = seen_.held;
    seen_ = seen;
    cv_.notify_all();
  }

  Reply reply_;
  std::string uri_;
  bool hold_ = false;
  std::atomic<bool> released_ = false;
  // Belongs to Serve's thread while that runs; the destructor touches it after the join.
  DBusMessage* held_ = nullptr;
  DBusConnection* connection_ = nullptr;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  // Guarded by mutex_; changes are announced through cv_.
  Seen seen_;
};

using AnswerCollector = test::AnswerCollector;

// The patterns use semicolons and the *.* form. The portal is expected to receive them as separate
// globs, with *.* turned into *, since a file name without a dot would not match *.*.
OpenDialogRequest GameRequest() {
  return {"/home/p/levels", {{"Vellorin Levels (*.vrl; *.vrc)", "*.vrl;*.vrc"}, {"All Files (*.*)", "*.*"}}};
}

class PortalChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping comes before anything is created. TearDown still runs then, with dir_ empty and
    // both optionals unset.
    if (access(kDaemon, X_OK) != 0) GTEST_SKIP() << kDaemon << " is not installed (package dbus-daemon)";
    dir_ = fs::temp_directory_path() / ("vellorin-portal-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    bus_.emplace(dir_);
    ASSERT_FALSE(bus_->Address().empty()) << "the private bus did not start";
    environment_.emplace(std::initializer_list<const char*>{"PATH", "DBUS_SESSION_BUS_ADDRESS", "XDG_CURRENT_DESKTOP"});
    setenv("DBUS_SESSION_BUS_ADDRESS", bus_->Address().c_str(), 1);
    setenv("PATH", dir_.c_str(), 1);  // no chooser program unless a test makes one
    unsetenv("XDG_CURRENT_DESKTOP");
  }
  void TearDown() override {
    environment_.reset();
    // The bus has to stop before the folder that holds its socket and configuration is removed.
    bus_.reset();
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  // The output is placed between single quotes in the script, so it must not contain one itself.
  // The execute permission is needed for the script to be started as a program.
  void FakeZenity(const std::string& output) {
    fs::path script = dir_ / "zenity";
    std::ofstream(script) << "#!/bin/sh\necho '" << output << "'\n";
    chmod(script.c_str(), 0755);
  }

  fs::path dir_;
  std::optional<PrivateBus> bus_;
  std::optional<test::SavedEnvironment> environment_;
};

TEST_F(PortalChooserTest, OpenFileCarriesTheRequestAndTheChosenFileArrives) {
  FakePortal portal(bus_->Address(), Reply::kChoose, "file:///levels/my%20level%20%C3%A9.vrc");
  FakeZenity("/from/zenity.vrl");  // present, but the portal comes first
  AnswerCollector answers;
  {
    FileChooser chooser(GameRequest(), answers.Receiver(), "x11:1c00007");
    EXPECT_EQ(answers.Wait(), DialogAnswer("/levels/my level \xC3\xA9.vrc"));
  }
  Seen seen = portal.Get();
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.parent, "x11:1c00007");
  EXPECT_EQ(seen.title, "Open");
  EXPECT_TRUE(seen.modal);
  EXPECT_FALSE(seen.token.empty());
  std::vector<Filter> filters = {{"Vellorin Levels (*.vrl; *.vrc)", {"*.vrl", "*.vrc"}},
                                 {"All Files (*.*)", {"*"}}};
  EXPECT_EQ(seen.filters, filters);
  EXPECT_EQ(seen.current_filter, filters[0]);
  // The explicit length keeps the zero byte: 14 characters of path and the terminator make 15.
  // Built from the literal alone, the string would stop at 14.
  EXPECT_EQ(seen.folder, std::string("/home/p/levels\0", 15));
  EXPECT_EQ(seen.closes, 0);  // an answered dialog is not closed again
  EXPECT_EQ(answers.Calls(), 1);
}

TEST_F(PortalChooserTest, AnswersWithoutAFileGiveNoPath) {
  const struct {
    const char* what;
    Reply reply;
    const char* uri;
    DialogAnswer expected;
  } cases[] = {
      {"Cancel", Reply::kCancel, "", std::nullopt},
      {"the dialog failed", Reply::kOther, "", std::nullopt},
      {"success without uris", Reply::kNoUris, "", std::nullopt},
      {"a file that is not local", Reply::kChoose, "sftp://host/a.vrl", std::nullopt},
      {"an older portal's own request path", Reply::kOldPath, "file:///old/a.vrl", "/old/a.vrl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakePortal portal(bus_->Address(), c.reply, c.uri);
    AnswerCollector answers;
    // Declared after the collector and the portal, so it is destroyed first: its callback points
    // into the collector, which must outlive it.
    FileChooser chooser({}, answers.Receiver());
    EXPECT_EQ(answers.Wait(), c.expected);
    // No folder and no filters: the options leave them out.
    EXPECT_TRUE(portal.Get().filters.empty());
    EXPECT_EQ(portal.Get().folder, "");
  }
}

TEST_F(PortalChooserTest, WithoutAPortalTheChooserProgramOrAMessage) {
  FakeZenity("/from/zenity.vrl");
  {
    SCOPED_TRACE("no portal on the bus");
    AnswerCollector answers;
    FileChooser chooser({}, answers.Receiver());
    EXPECT_EQ(answers.Wait(), DialogAnswer("/from/zenity.vrl"));
  }
  {
    SCOPED_TRACE("a portal without the file chooser");
    FakePortal portal(bus_->Address(), Reply::kNoFileChooser);
    AnswerCollector answers;
    FileChooser chooser({}, answers.Receiver());
    EXPECT_EQ(answers.Wait(), DialogAnswer("/from/zenity.vrl"));
    // Shows that the portal was asked and refused before the program's answer was used.
    EXPECT_EQ(portal.Get().calls, 1);
  }
  {
    SCOPED_TRACE("no portal and no program");
    // PATH holds nothing but the test's folder, so removing this script leaves no program to fall
    // back on. The constructor must then throw, and the receiver must not be called.
    fs::remove(dir_ / "zenity");
    AnswerCollector answers;
    EXPECT_THROW(FileChooser({}, answers.Receiver()), Exception);
    EXPECT_EQ(answers.Calls(), 0);
  }
}

TEST_F(PortalChooserTest, ShutdownClosesAnOpenDialogWithoutAnswering) {
  FakePortal portal(bus_->Address(), Reply::kKeepOpen);
  AnswerCollector answers;
  auto start = std::chrono::steady_clock::now();
  {
    FileChooser chooser({}, answers.Receiver());
    ASSERT_TRUE(portal.WaitFor([](const Seen& s) { return s.calls == 1; }));
    // The call has been counted, but the chooser may still be handling the reply; the pause gives
    // it time to finish wrongly before the check below.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(chooser.Finished());
  }
  // Nobody answers this dialog, so a destructor that waited for an answer would exceed the limit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_TRUE(portal.WaitFor([](const Seen& s) { return s.closes == 1; })) << "the dialog was not closed";
  EXPECT_EQ(answers.Calls(), 0);
}

// A portal the bus must start first answers late. The game's thread does not wait for it: the chooser's
// own thread does, and falls back to the chooser program when the portal then refuses the request.
TEST_F(PortalChooserTest, APortalThatAnswersLateIsWaitedForOnTheChoosersThread) {
  FakeZenity("/from/zenity.vrl");
  const struct {
    const char* what;
    Reply reply;
    DialogAnswer expected;
  } cases[] = {
      {"it takes the request", Reply::kChoose, "/late/a.vrl"},
      {"it refuses the request", Reply::kNoFileChooser, "/from/zenity.vrl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakePortal portal(bus_->Address(), c.reply, "file:///late/a.vrl", true);
    AnswerCollector answers;
    FileChooser chooser({}, answers.Receiver());  // returns while the reply is still kept back
    // The constructor has already returned here while the portal holds the call unanswered, which
    // is what shows that the game's thread was not kept waiting.
    ASSERT_TRUE(portal.WaitFor([](const Seen& s) { return s.held == 1; }));
    EXPECT_FALSE(chooser.Finished());
    portal.Release();
    EXPECT_EQ(answers.Wait(), c.expected);
    EXPECT_EQ(portal.Get().closes, 0);
  }
  {
    SCOPED_TRACE("the game shuts down first");
    // Release is not called in this block, so the chooser is destroyed without having been told
    // the request's path. The Close counted below must have been sent without it.
    FakePortal portal(bus_->Address(), Reply::kKeepOpen, {}, true);
    AnswerCollector answers;
    {
      FileChooser chooser({}, answers.Receiver());
      ASSERT_TRUE(portal.WaitFor([](const Seen& s) { return s.held == 1; }));
    }
    // The dialog that may still come up is closed on the path the request's token gives it.
    EXPECT_TRUE(portal.WaitFor([](const Seen& s) { return s.closes == 1; })) << "the dialog was not closed";
    EXPECT_EQ(answers.Calls(), 0);
  }
}

TEST_F(PortalChooserTest, APortalThatGoesAwayCountsAsCancel) {
  FakePortal portal(bus_->Address(), Reply::kKeepOpen);
  AnswerCollector answers;
  FileChooser chooser({}, answers.Receiver());
  ASSERT_TRUE(portal.WaitFor([](const Seen& s) { return s.calls == 1; }));
  // Closing the connection makes the bus give up the portal's name, with no Response ever sent.
  // The chooser must still deliver one empty answer, or the game would wait for a dialog that is
  // gone.
  portal.Leave();
  EXPECT_EQ(answers.Wait(), std::nullopt);
  EXPECT_EQ(answers.Calls(), 1);
}

}  // namespace
}  // namespace plat
