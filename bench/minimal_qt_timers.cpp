// The least a Qt program with the application's timers can cost: a QtCore event loop holding
// a session and a system bus connection through QtDBus, woken by the same repeating timers and
// doing nothing else, or, for the protection's read-back, one asynchronous ListInhibitors call
// to logind whose rows it reads to find its own lock. The bench runs it beside each idle row, with
// the sd-event one (minimal_timers), so that a row is compared with both floors a toolkit program
// of this kind can have.
// Usage: minimal_qt_timers [--every SECONDS]... [--list-locks-every SECONDS]
// [--look-at-processes-every SECONDS] [--inhibit WHAT]
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <QList>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "minimal_process_look.h"

namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kLogindManager = "org.freedesktop.login1.Manager";

struct Timer {
  int milliseconds = 0;
  bool listLocks = false;
  bool lookAtProcesses = false;
};

int usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s [--every S]... [--list-locks-every S] [--look-at-processes-every S] "
               "[--inhibit WHAT]\n",
               program);
  return 2;
}

// Whether this program took a lock, whose absence from logind's rows it then reports.
bool lockTaken = false;

// Each row of logind's answer read and let go unless it is this program's lock.
void readLocks(QDBusPendingCallWatcher* watcher) {
  static const qint64 self = QCoreApplication::applicationPid();
  int found = 0;
  const QDBusMessage reply = watcher->reply();
  watcher->deleteLater();
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
  const auto rows = reply.arguments().first().value<QDBusArgument>();
  rows.beginArray();
  while (!rows.atEnd()) {
    QString what, who, why, mode;
    uint uid = 0;
    uint pid = 0;
    rows.beginStructure();
    rows >> what >> who >> why >> mode >> uid >> pid;
    rows.endStructure();
    found += pid == self ? 1 : 0;
  }
  rows.endArray();
  if (lockTaken && found == 0)
    std::fputs("minimal_qt_timers: logind lists no lock of ours\n", stderr);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Timer> timers;
  std::string inhibit;
  for (int index = 1; index + 1 < argc; index += 2) {
    const std::string flag = argv[index];
    const double seconds = std::atof(argv[index + 1]);
    if (flag == "--every" && seconds > 0) {
      timers.push_back({static_cast<int>(seconds * 1000)});
    } else if (flag == "--list-locks-every" && seconds > 0) {
      timers.push_back({static_cast<int>(seconds * 1000), true});
    } else if (flag == "--look-at-processes-every" && seconds > 0) {
      timers.push_back({static_cast<int>(seconds * 1000), false, true});
    } else if (flag == "--inhibit") {
      inhibit = argv[index + 1];
    } else {
      return usage(argv[0]);
    }
  }
  if (argc % 2 == 0) return usage(argv[0]);
  QCoreApplication application(argc, argv);
  QDBusConnection session = QDBusConnection::sessionBus();
  QDBusConnection system = QDBusConnection::systemBus();
  if (!session.isConnected() || !system.isConnected()) {
    std::fprintf(stderr, "minimal_qt_timers: no %s bus\n",
                 session.isConnected() ? "system" : "session");
    return 1;
  }
  // Held for the program's life: the descriptor is the lock.
  QDBusUnixFileDescriptor lock;
  if (!inhibit.empty()) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kLogind, kLogindPath, kLogindManager, "Inhibit");
    call << QString::fromStdString(inhibit) << QStringLiteral("minimal")
         << QStringLiteral("beside the application") << QStringLiteral("block");
    const QDBusMessage reply = system.call(call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
      std::fprintf(stderr, "minimal_qt_timers: no lock: %s\n",
                   reply.errorMessage().toStdString().c_str());
      return 1;
    }
    lock = reply.arguments().first().value<QDBusUnixFileDescriptor>();
    lockTaken = true;
  }
  MinimalProcessLook processes;
  std::vector<std::unique_ptr<QTimer>> running;
  for (const Timer& timer : timers) {
    auto& made = running.emplace_back(std::make_unique<QTimer>());
    // As tight as the application's own timers (50 ms): a coarse timer would slide.
    made->setTimerType(Qt::PreciseTimer);
    made->setInterval(timer.milliseconds);
    if (timer.listLocks) {
      QObject::connect(made.get(), &QTimer::timeout, [&system] {
        auto* watcher = new QDBusPendingCallWatcher(system.asyncCall(QDBusMessage::createMethodCall(
            kLogind, kLogindPath, kLogindManager, "ListInhibitors")));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, readLocks);
      });
    }
    if (timer.lookAtProcesses) {
      QObject::connect(made.get(), &QTimer::timeout, [&processes] { processes.look(); });
    }
    made->start();
  }
  return QCoreApplication::exec();
}
