#include "app/app_launch.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "agentsettings/agent_hook_features.h"
#include "app/app_arguments.h"
#include "app/app_controller.h"
#include "app/app_delegate.h"
#include "app/app_platform_watches.h"
#include "app/application_bus_service.h"
#include "app/command_line_inbox.h"
#include "app/desktop_health_lines.h"
#include "app/desktop_inputs.h"
#include "app/hub_composition.h"
#include "app/settings_window_factory.h"
#include "core/sleep_wake_timer.h"
#include "health/direct_availability.h"
#include "health/protection_verifier.h"
#include "hub/trigger_bridge.h"
#include "intents/intent_actions.h"
#include "menubar/activation_duration_titles.h"
#include "platform/base/localized.h"
#include "platform/base/logger.h"
#include "platform/fs/standard_folders.h"
#include "platform/fs/unique_fd.h"
#include "platform/notifications/notification_center.h"
#include "platform/process/guarded_child.h"
#include "platform/runloop/clock.h"
#include "platform/runloop/descriptor_sources.h"
#include "platform/runloop/live_run_loop.h"
#include "platform/runloop/main_thread_check.h"
#include "platform/system/running_applications.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/window_rendering.h"
#include "platform/usernotifications/user_notification_center.h"
#include "platform/x11/desktop_hot_keys.h"

namespace vigilix {

namespace {

const platform::Logger& launchLog() {
  static const platform::Logger log{"Application"};
  return log;
}

// SIGTERM, SIGINT and SIGHUP (a session scope's stop, a closed terminal) arrive on a
// descriptor the main loop waits on, so the application ends on the main thread. Blocked first,
// so that every thread started later inherits the mask.
sigset_t terminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

void presentMigrationFailure(const VGXContainerMigrationBridge& bridge, const std::string& message,
                             std::function<void()> proceed) {
  platform::Application::shared().activate();
  auto alert = platform::Alert::make();
  alert->setMessageText(
      platform::localized("Vigilix couldn't read your settings from the previous version.",
                          "Migration failure alert title"));
  alert->setInformativeText(message);
  alert->addButtonWithTitle(platform::localized("Try Again", "Migration failure: retry"));
  alert->addButtonWithTitle(platform::localized("Start Fresh", "Migration failure: give up"));
  alert->presentModal([bridge, proceed = std::move(proceed)](platform::ModalResponse response) {
    if (response == platform::ModalResponse::AlertSecondButtonReturn) {
      if (bridge.startFresh) bridge.startFresh();
      proceed();
      return;
    }
    runSettingsMigrationAtLaunch(bridge, false, proceed);
  });
  alert->window()->orderFrontRegardless();
}

// The termination signals, read on the main loop from the first moment of the start. Until the
// application runs, a signal or the loss of the session bus ends the start: `ended` is set and
// the loop the start waits in stops. Then `onEnd` quits the application instead, once: a
// SIGHUP that follows a SIGTERM finds the quit under way.
struct StartEnding {
  bool ended = false;
  std::function<void()> onEnd;

  void end() {
    if (ended) return;
    ended = true;
    if (onEnd) {
      onEnd();
    } else {
      platform::LiveRunLoop::main().stop();
    }
  }
};

struct SignalWatch {
  platform::UniqueFd descriptor;
  platform::SourceHandle source;
};

void terminate() {
  // The timer releases the assertion on this notice, before the loop ends.
  platform::NotificationCenter::defaultCenter().post(kApplicationWillTerminateNotification);
  platform::LiveRunLoop::main().stop();
}

int forward(platform::AsyncBusConnection& bus, const std::vector<std::string>& urls) {
  auto& loop = platform::LiveRunLoop::main();
  int status = 1;
  auto call = forwardToRunningInstance(bus, urls, [&](const platform::BusReply& reply) {
    if (reply) {
      status = 0;
    } else {
      launchLog().error("The running instance did not take the request: {}",
                        reply.error().description());
    }
    loop.stop();
  });
  if (!call) {
    launchLog().error("Could not reach the running instance: {}", call.error().description());
    return 1;
  }
  loop.run();
  return status;
}

SignalWatch watchTerminationSignals(std::function<void()> onSignal) {
  const sigset_t signals = terminationSignals();
  SignalWatch watch{platform::UniqueFd(signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK)), {}};
  if (watch.descriptor.get() < 0) {
    launchLog().error("Cannot read termination signals: {}", std::strerror(errno));
    return watch;
  }
  watch.source = platform::DescriptorSources::main().add(
      watch.descriptor.get(), POLLIN,
      [fd = watch.descriptor.get(), onSignal = std::move(onSignal)](short) {
        signalfd_siginfo info{};
        while (read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
          launchLog().log("Ending on signal {}.", info.ssi_signo);
          onSignal();
        }
      });
  return watch;
}

// The settings migration comes first; while its alert shows, the main loop
// runs for it alone. False when a signal ended the program meanwhile.
bool migrateSettings(const VGXContainerMigrationBridge& migration, const StartEnding& ending) {
  auto& loop = platform::LiveRunLoop::main();
  bool settled = false;
  runSettingsMigrationAtLaunch(migration, std::getenv("FLATPAK_ID") != nullptr, [&] {
    settled = true;
    loop.stop();
  });
  while (!settled && !ending.ended) loop.run();
  return settled;
}

// The protection's trouble as the health check states it, after a fresh check; none while
// the protection holds.
std::optional<std::string> protectionFailure() {
  VGXProtectionVerifier& verifier = VGXProtectionVerifier::shared();
  verifier.check();
  if (!verifier.state().needsAttention()) return std::nullopt;
  for (const VGXHealthLine& line : verifier.healthLines()) {
    if (line.severity == VGXHealthSeverity::Error) return line.detail;
  }
  return std::nullopt;
}

// A start is refused before it begins while no lock can be held (logind is gone). One that
// began, but whose lock logind then refused, is a failure too, answered as the tray's header
// and the health check say it; its session stays for the protection's repair.
intents::Outcome performAction(VGXTriggerBridge& hub, const intents::Action& action) {
  intents::Outcome outcome =
      intents::perform(action, hub, platform::UserDefaults::standard(),
                       platform::RunningApplications::current().runningApplications());
  if (!outcome || !intents::startsKeepAwake(action) || !hub.isAwake()) return outcome;
  if (auto failure = protectionFailure()) {
    return std::unexpected(intents::VigilixIntentError{intents::VigilixIntentError::Kind::failed,
                                                       std::move(*failure)});
  }
  return outcome;
}

// A desktop action comes as ActivateAction, or, from a launcher that runs
// the entry's Exec line, as this address followed by its name.
constexpr std::string_view kDesktopActionAddress = "vigilix:///";

// A launcher shows nothing of what an action answers, so the answer is a
// notice (each replacing the last) besides the log line. The switch's own
// actions answer nothing: the status item shows their effect.
void showDesktopActionAnswer(const std::string& text) {
  if (text.empty()) return;
  platform::UserNotificationCenter::current().addRequest(
      {"run.tarvo.vigilix.desktop-action",
       {"Vigilix", text, "run.tarvo.vigilix.desktop-action", "",
        platform::InterruptionLevel::active}},
      [](const platform::NotificationError& error) {
        if (error) launchLog().error("The answer of a desktop action was not shown: {}", *error);
      });
}

void handleAddress(DZLEventHandler& handler, VGXTriggerBridge& hub, const std::string& uri) {
  const auto action = uri.starts_with(kDesktopActionAddress)
                          ? intents::desktopAction(uri.substr(kDesktopActionAddress.size()))
                          : std::nullopt;
  if (!action) {
    handler.handleEventForURL(uri);
    return;
  }
  const std::string name = uri.substr(kDesktopActionAddress.size());
  const intents::Outcome outcome = performAction(hub, *action);
  if (!outcome) {
    launchLog().log("The desktop action {} was refused: {}", name, outcome.error().text);
    showDesktopActionAnswer(outcome.error().text);
  } else {
    launchLog().log("The desktop action {}: {}", name, outcome->dialog);
    showDesktopActionAnswer(outcome->dialog);
  }
}

int runInstance(const std::vector<std::string>& urls, const VGXLaunchParts& parts,
                StartEnding& ending, platform::AsyncBusConnection* bus,
                std::unique_ptr<ApplicationBusService> service,
                std::shared_ptr<CommandLineInbox> commandLineInbox) {
  // Only the instance that runs grabs the shortcut: a start that hands its address over must
  // leave the display's keys to the running one.
  platform::installDesktopHotKeyService();
  auto& loop = platform::LiveRunLoop::main();
  // Qt is mapped only when the first window opens (the migration's alert
  // may be the first).
  platform::WindowRendering::loadModuleOnFirstWindow(
      platform::WindowRendering::moduleBesideProgram());
  if (!migrateSettings(parts.migration, ending)) return 0;
  // The status menu's durations, complete from the start, then need no formatting.
  DZLActivationDurationTitles::setShared(std::make_unique<DZLActivationDurationTitles>(
      platform::standardFolder(platform::StandardFolder::caches) / "duration-titles"));
  const auto secondsSinceLastInput =
      installDesktopInputs(makeDesktopInputs(platform::SessionVariables::current()));
  // The desktop's shells hear of control changes while the bus service lives.
  auto announceControls = std::make_shared<std::function<void(const std::string&)>>();
  // Filled by the direct build's features as they install; the hub reads them at the moment
  // of use.
  auto hubFeatures = std::make_shared<VGXHubFeatures>();
  // The agent holds answer theirs as the hub starts them.
  auto commandLineHandlers = std::make_shared<VGXCLIv2Handlers>();
  VGXProtectionVerifier::shared().answerDoctor(*commandLineHandlers);
  // Made before the features, which reach it; it starts nothing until the controller starts it.
  const std::shared_ptr<VGXTriggerBridge> hub = composeHub({
      .resolveBookmark = platformBookmarkResolver(),
      .secondsSinceLastInput = secondsSinceLastInput,
      .protectionVerifier = &VGXProtectionVerifier::shared(),
      .reloadControls =
          [announceControls](const std::string& kind) {
            if (*announceControls) (*announceControls)(kind);
          },
      .commandLineInbox = commandLineInbox,
      .commandLineHandlers = commandLineHandlers,
      .features = hubFeatures,
  });
  VGXStatusMenuParts statusMenu;
  VGXSettingsSections settingsSections;
  VGXDirectAvailability direct;
  if (const auto& install = parts.composition.install) {
    install(*hubFeatures, hub, VGXProtectionVerifier::shared().providers(), statusMenu,
            settingsSections, direct);
  }
  // In every build, after the direct features, so the health lines keep their order.
  settingsSections.agents = installAgentHookFeatures();
  auto environment = DZLAppController::Environment::current(hub);
  environment.statusMenu = std::move(statusMenu);
  environment.direct = std::move(direct);
  environment.terminate = terminate;
  const auto delegate = std::make_shared<DZLAppDelegate>(platform::UserDefaults::standard(),
                                                         platform::Clock::current().now());
  // The health sheet opened from the General pane is the controller's.
  auto controllerSlot = std::make_shared<std::weak_ptr<DZLAppController>>();
  delegate->setSettingsWindowFactory([controllerSlot, settingsSections, hub] {
    return makeApplicationSettingsWindow(settingsSections, hub, [controllerSlot] {
      if (auto controller = controllerSlot->lock()) controller->checkHealth();
    });
  });
  environment.showSettingsPane = [delegate](const std::string& pane) {
    delegate->showSettingsPane(pane);
  };
  environment.showSettingsWindow = [delegate] { delegate->showSettingsWindow(); };
  environment.ensureSettingsWindow = [delegate]() -> std::shared_ptr<platform::Window> {
    delegate->showSettingsWindow();
    return delegate->settingsWindow();
  };
  environment.trayConnection = bus;
  environment.showAboutPanel = [about = std::shared_ptr<VGXAboutWindow>()]() mutable {
    if (!about) about = makeApplicationAboutWindow();
    about->show();
  };
  // "Quit Vigilix" ends the program as a signal does: the assertion goes first.
  platform::Application::shared().setTerminationHandler(terminate);
  const auto handler = environment.eventHandler;
  const auto controller = DZLAppController::make(std::move(environment));
  *controllerSlot = controller;
  registerDesktopHealthLines(controller);

  // Will finish launching: from here on addresses from other programs reach
  // the handler, those that came while launching first.
  if (service) {
    service->serve(
        {.activate = [delegate] { delegate->applicationShouldHandleReopen(false); },
         .open =
             [handler, hub](const std::vector<std::string>& uris) {
               for (const auto& uri : uris) handleAddress(*handler, *hub, uri);
             },
         .activateAction =
             [handler, hub](const std::string& action) {
               handleAddress(*handler, *hub, std::string(kDesktopActionAddress) + action);
             },
         .perform = [hub](const intents::Action& action) { return performAction(*hub, action); }});
    *announceControls = [service = service.get()](const std::string& kind) {
      service->announceControlsChanged(kind);
    };
  }
  // From here on a signal, or the session bus going at logout (nothing can reach us any more,
  // and what we hold must not outlive the session), quits as "Quit" does.
  ending.onEnd = terminate;
  const AppPlatformWatches watches = AppPlatformWatches::start(bus);
  for (const auto& url : urls) handler->handleEventForURL(url);
  delegate->applicationDidFinishLaunching();

  launchLog().log("Vigilix is running.");
  loop.run();
  // Nothing the application asked of other programs outlives it.
  platform::GuardedChildRunner::endAll();
  *announceControls = nullptr;
  return 0;
}

}  // namespace

void runSettingsMigrationAtLaunch(const VGXContainerMigrationBridge& bridge, bool sandboxed,
                                  std::function<void()> proceed) {
  VIGILIX_DCHECK_MAIN_THREAD();
  if (!sandboxed && bridge.runAtLaunch) {
    if (auto failure = bridge.runAtLaunch()) {
      presentMigrationFailure(bridge, *failure, std::move(proceed));
      return;
    }
  }
  proceed();
}

int DZLApplicationMain(const std::vector<std::string>& arguments, const VGXLaunchParts& parts) {
  if (const auto answer = answerArgumentsAlone(arguments)) {
    std::fputs(answer->out.c_str(), stdout);
    std::fputs(answer->err.c_str(), stderr);
    return answer->exitCode;
  }
  // A log reader that went away (a closed terminal, a restarted journal) costs the lines it
  // would have read, not the program, which the next line would otherwise end.
  ::signal(SIGPIPE, SIG_IGN);
  const sigset_t signals = terminationSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  StartEnding ending;
  const SignalWatch signalWatch = watchTerminationSignals([&ending] { ending.end(); });

  auto bus = platform::AsyncBusConnection::shared(platform::BusKind::Session);
  if (!bus) {
    launchLog().error(
        "No session bus ({}): running alone; other programs and addresses cannot reach Vigilix.",
        bus.error().description());
    return runInstance(arguments, parts, ending, nullptr, nullptr, nullptr);
  }
  (*bus)->setOnLost([&ending] {
    launchLog().log("The session bus is gone; Vigilix ends.");
    ending.end();
  });
  // Served before the name is ours: a launcher that started us for an
  // address calls the moment we own it, and the command-line tool posts its
  // request the moment it sees the name owned.
  std::unique_ptr<ApplicationBusService> service;
  if (auto exported = ApplicationBusService::exportOn(**bus)) {
    service = std::move(*exported);
  } else {
    launchLog().error("Could not serve {} on the session bus: {}", kApplicationInterface,
                      exported.error().description());
  }
  auto commandLineInbox =
      CommandLineInbox::open(platform::DistributedNotificationCenter::current());
  auto& loop = platform::LiveRunLoop::main();
  std::optional<std::expected<ApplicationNameOutcome, platform::BusError>> outcome;
  auto request = requestApplicationName(**bus, [&](const auto& answer) {
    outcome = answer;
    loop.stop();
  });
  if (!request) {
    launchLog().error("Could not ask for the name {}: {}; running without it.", kApplicationBusName,
                      request.error().description());
    return runInstance(arguments, parts, ending, bus->get(), std::move(service),
                       std::move(commandLineInbox));
  }
  while (!outcome && !ending.ended) loop.run();
  if (ending.ended) return 0;
  if (!outcome || !*outcome) {
    launchLog().error("The bus did not give the name {}{}; running without it.",
                      kApplicationBusName,
                      outcome ? ": " + outcome->error().description() : std::string());
    return runInstance(arguments, parts, ending, bus->get(), std::move(service),
                       std::move(commandLineInbox));
  }
  if (**outcome == ApplicationNameOutcome::taken) {
    launchLog().log("Vigilix is already running; handing the request to it.");
    service.reset();
    commandLineInbox.reset();
    return forward(**bus, arguments);
  }
  return runInstance(arguments, parts, ending, bus->get(), std::move(service),
                     std::move(commandLineInbox));
}

}  // namespace vigilix
