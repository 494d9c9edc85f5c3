#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "health/app_notification_names.h"
#include "hub/hub_agent_holds.h"
#include "hub/hub_command_line.h"
#include "hub/hub_control_share.h"
#include "hub/hub_pickers.h"
#include "hub/hub_platform.h"
#include "hub/hub_policy.h"
#include "hub/hub_power_inputs.h"
#include "hub/hub_session_notices.h"
#include "hub/hub_shortcut.h"
#include "hub/hub_trigger_monitor.h"
#include "hub/trigger_configuration_store.h"
#include "hub/watches.h"
#include "keepawake/awake_controller.h"
#include "keepawake/awake_state.h"
#include "keepawake/focus_mode.h"
#include "keepawake/persistent_state.h"
#include "keepawake/published_state.h"
#include "menubar/awake_status_text.h"
#include "platform/base/date.h"
#include "platform/base/observer_token.h"
#include "platform/base/property_value.h"
#include "platform/base/uuid.h"
#include "platform/defaults/user_defaults.h"
#include "triggers/trigger_decision.h"
#include "triggers/trigger_reason.h"
#include "triggers/watch.h"

namespace vigilix {

namespace platform {
class Timer;
}  // namespace platform

class VGXTriggerBridge;

// Told after every change of the keep-awake state (the application controller).
class VGXTriggerBridgeDelegate {
 public:
  virtual ~VGXTriggerBridgeDelegate() = default;
  // With the state just published; by default the change alone.
  virtual void triggerBridgeDidPublish(VGXTriggerBridge& bridge, const VGXPublishedState& state);
  virtual void triggerBridgeDidChangeSnapshot(VGXTriggerBridge& /*bridge*/) {}
};

// Short names for the hub's code; each text is defined once, where it lives.
inline constexpr const char* kAwakeStateDidChangeNotification = kVGXAwakeStateDidChangeNotification;

// What features beside the hub add to its roads. The composition may fill
// them after the hub is made (a feature can reach the hub as it installs),
// so the hub reads each at the moment of use; an empty one means the
// feature is absent. Main thread.
struct VGXHubFeatures {
  // Reasons added to the trigger monitor's while automatic keep-awake is
  // enabled (a running backup program).
  std::function<std::vector<TriggerReason>()> extraTriggerReasonsProvider;
  // Called each time a manual session begins (closed-lid mode re-arms).
  std::function<void()> manualSessionStartHook;
  // Called after each re-application of the managed policy that a policy
  // change asked for (chat presence re-evaluates).
  std::function<void()> policyChangeHook;
};

// What the hub reaches outside itself, one small interface per neighbour,
// built and handed in by the application's composition. An empty one means
// the neighbour is absent.
struct VGXHubNeighbours {
  // Must be filled: the hub has no other way to the platform.
  VGXHubPlatform platform;
  std::shared_ptr<HubAgentHolds> agentHolds = {};
  std::shared_ptr<HubCommandLine> commandLine = {};
  std::shared_ptr<HubControlShare> controlShare = {};
  HubTriggerMonitor::Maker makeTriggerMonitor = {};
  std::shared_ptr<HubPolicy> policy = {};
  std::shared_ptr<HubPowerInputs> power = {};
  std::shared_ptr<HubSessionNotices> sessionNotices = {};
  std::shared_ptr<HubShortcut> shortcut = {};
  std::shared_ptr<HubPickers> pickers = {};
  std::shared_ptr<const VGXHubFeatures> features = {};
  // Seconds since the last input event of any kind; none when unknown.
  // Without it the hub neither restarts a session on activity nor ticks for it.
  std::function<std::optional<double>()> secondsSinceLastInput = {};
  // The protection verifier's reason line, which the header shows first.
  std::function<std::optional<std::string>()> protectionReasonLine = {};
  // The verifier's line for the protection as it is now (no past incident).
  std::function<std::optional<std::string>()> protectionStateLine = {};
  // Why a start now would keep nothing awake (no lock can be held), in the health check's
  // words; none while one can be held. Empty: every start may go ahead.
  std::function<std::optional<std::string>()> protectionRefusal = {};
};

// The coordination hub: owns the keep-awake state machine, wires every source
// of keep-awake into it (commands, triggers, watches, agent holds, Focus,
// battery, Low Power Mode, heat, command-line and Control Center requests)
// and ends every change in persistAndPublish.
//
// Main thread only, except where a member says otherwise. Owned by a
// shared_ptr (create() gives one, which the launch hands to whatever reaches
// the hub): every observer, timer and callback holds it weakly and does
// nothing once it is gone.
class VGXTriggerBridge : public std::enable_shared_from_this<VGXTriggerBridge> {
 public:
  using BookmarkResolver = VGXHubWatches::BookmarkResolver;

  static constexpr const char* awakeStateDefaultsKey = PersistentState::kDefaultsKey;
  static constexpr double kTickInterval = 60;
  static constexpr double kRestartOnActivityInterval = 30;
  static constexpr double kTickTolerance = 0.05;
  // How late a tick's timer may fire and still count from when it was due.
  static constexpr double kTickBeat = 1;
  // How far the tick timer's own date may be from the one wanted and stand: the two clocks it
  // is read from drift apart a little between readings.
  static constexpr double kTickFireSlack = 0.001;
  static constexpr double kFifteenMinutes = 900;
  // How far ahead a duration or date handed to the hub may reach.
  static constexpr double kMaximumAheadSeconds = 10 * 365.25 * 86400;

  // The designated creation: fields, restore of the saved state, registered
  // defaults, the one-time migration, automation, policy. Starts nothing.
  static std::shared_ptr<VGXTriggerBridge> create(platform::UserDefaults& defaults,
                                                  BookmarkResolver resolveBookmark,
                                                  VGXHubNeighbours neighbours);
  ~VGXTriggerBridge();
  VGXTriggerBridge(const VGXTriggerBridge&) = delete;
  VGXTriggerBridge& operator=(const VGXTriggerBridge&) = delete;

  // Sets everything up, in a fixed order; again: reloads and refreshes only.
  void start();

  std::shared_ptr<VGXTriggerBridgeDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<VGXTriggerBridgeDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  // The keeper of the keep-awake lock, told of each published state before
  // the delegate, so that notices follow the lock.
  void setLockKeeper(std::weak_ptr<VGXPublishedStateFollower> keeper) {
    lockKeeper_ = std::move(keeper);
  }

  // Input that enters the hub from outside. A duration that is not a
  // finite number is refused (none, logged under `caller`); one reaching
  // more than kMaximumAheadSeconds past `now` is cut to that. The same rule,
  // with acceptedDate, for every road into the hub.
  static std::optional<double> acceptedDuration(double seconds, platform::Date now,
                                                std::string_view caller);

  // Reads heat, battery and Low Power Mode now and applies them. While nothing keeps the
  // computer awake they are read only at the minute's tick, so every start reads them first:
  // a start is answered on the machine as it is, not as it was.
  void readSafetyInputs();
  // Why a start now would keep nothing awake; none while the protection can hold a lock. Every
  // start asks first and does nothing when refused, so that nothing of it acts later; the roads
  // that answer say this text.
  std::optional<std::string> startRefusal() const;

  // Commands.
  void keepAwakeIndefinitely();
  // 0 or less: indefinite. Refused when not finite.
  void keepAwakeForDuration(double seconds);
  void keepAwakeUntil(platform::Date date);
  void keepAwakeForDefaultDuration();
  void extendManualSessionBy(double seconds);
  void extendOrRestartFifteenMinutes();
  void stopKeepingAwake();
  void toggleKeepAwake();
  void endManualSession();
  void resumeTriggers();
  void pauseOrResumeTriggers();
  void setAutomationEnabled(bool enabled);
  void reloadConfiguration();
  void tickNow();
  void handleWakeOrClockChange();
  void presentCustomDurationPicker();
  void presentUntilPicker();
  void presentDownloadPanel();
  // The Focus filter's entry: stores, writes and re-evaluates the Focus mode.
  void setFocusMode(VGXFocusMode mode);

  // Watches (see VGXHubWatches).
  // Refused (false) like every start when no lock can be held.
  bool watchFileAt(const std::string& path) {
    return !refusedStart("watchFileAt") && watches_->watchFileAt(path);
  }
  bool watchAppWithProcessIdentifier(std::int32_t processIdentifier) {
    return !refusedStart("watchAppWithProcessIdentifier") &&
           watches_->watchAppWithProcessIdentifier(processIdentifier);
  }
  bool watchProcessWithPid(std::int32_t pid, const std::string& label) {
    return !refusedStart("watchProcessWithPid") && watches_->watchProcessWithPid(pid, label);
  }
  void unwatchProcessWithPid(std::int32_t pid) { watches_->unwatchProcessWithPid(pid); }
  void cancelWatchWithIDString(const std::string& idString) {
    watches_->cancelWatchWithIDString(idString);
  }

  // Queries (each reads the live state machine).
  bool isAwake() const;
  bool isBlocked() const;
  bool isHeatBlocked() const;
  bool isBatteryBlocked() const;
  bool isLowPowerModeBlocked() const;
  bool isAutomationEnabled() const;
  bool isManualSession() const;
  std::optional<platform::Date> manualFireDate() const;
  std::string headerReasonLine() const;
  // The one reason line of every answer about the state (the text `status` reply, the status
  // dialogs): the header's line for the state, the protection's present trouble or the safety
  // block that keeps it from keeping awake; never a past incident.
  std::string statusReasonLine() const;
  std::string assertionReason() const;
  // What the status texts read besides the state, taken now: every text of
  // one question describes the same moment.
  StatusTextContext statusTextContext() const;
  AwakeSnapshot snapshot() const { return controller_.snapshot(); }
  // What persistAndPublish hands on, taken now.
  VGXPublishedState published() const;
  const AwakeController& controller() const { return controller_; }

  // Triggers.
  void refresh(platform::Date now);
  void refreshNow() { refresh(now()); }
  // The stored rules, decoded again only when their stored value changed.
  const TriggerConfiguration& triggerConfiguration() const;
  // The decision the trigger monitor last handed over; (false, []) while it
  // does not run.
  const TriggerDecision& currentDecision() const { return decision_; }

  // Any thread; a change re-applies the policy on the main thread.
  void setIsPresencePosting(bool posting);

  // The live watches, for the menus.
  const std::vector<Watch>& activeWatches() const { return watches_->active(); }

 private:
  struct Passkey {};

 public:
  VGXTriggerBridge(Passkey, platform::UserDefaults& defaults, BookmarkResolver resolveBookmark,
                   VGXHubNeighbours neighbours);

 private:
  platform::Date now() const;
  // Runs `fn` with the hub on the main queue, unless the hub is gone by then.
  void later(std::function<void(VGXTriggerBridge&)> fn);
  // The rule of acceptedDuration for a date.
  static std::optional<platform::Date> acceptedDate(platform::Date date, platform::Date now,
                                                    std::string_view caller);
  static std::string appDisplayName(const std::string& bundleIdentifier);

  // Creation.
  void finishCreation();
  void migrateExternalDisplayTrigger();
  void synchroniseAutomation();

  // Start.
  void installObservers();
  void updatePowerInputs(platform::Date now);
  void evaluateFocusMode(platform::Date now);
  void startThermalObservation();
  // Follows the thermal state only while heat can change what is published.
  void followThermalStateWhileItMatters(const AwakeSnapshot& snapshot);
  void startPolicyWatcher();
  void startAgentHolds();
  void connectFrontEnds();
  void makeTriggerMonitor(const TriggerConfiguration& configuration);
  VGXBatterySample batterySample() const;
  platform::ThermalState thermalLevel() const;
  // Hands a changed configuration to the monitor (any configuration when
  // `evaluate`, which evaluates at once) and runs the monitor only while
  // automation is on.
  void followTriggerConfiguration(bool evaluate);
  void triggerDecisionDidChange(const TriggerDecision& decision);

  // Policy. Any thread: work off the main thread moves to the main queue.
  void applyPolicy(platform::Date now);
  bool isPresencePosting() const { return isPresencePosting_.load(); }
  // The text the policy application compares with the last one applied.
  std::string policySignature() const;
  // "VGXRestartTimerOnActivity" is on and chat presence is not moving the pointer.
  bool wantsRestartOnActivity() const;
  void policyDidChange();

  // Tick and publish.
  void tick();
  // How far the wall clock, read as `at`, is ahead of continuous time (which counts sleep).
  double clockOffset(platform::Date at) const;
  // Tells the controller how far the wall clock was set since the last look; called before
  // anything that measures elapsed time on wall dates, so that none sees a set first. `at` is
  // the date the caller then hands on: judged by the same reading, a set that lands between
  // the two cannot shorten what the controller measures.
  void followClockSet(platform::Date at);
  void persistAndPublish(platform::Date now);
  void handleDefaultsChange();
  void thermalStateDidChange();
  void scheduleTickTimer(platform::Date now);
  void applyRestartOnActivity(platform::Date now);
  void applyHeatRule(platform::ThermalState thermal, platform::Date now);
  void defaultsDidChange();

  // Commands.
  void readSafetyInputs(platform::Date at);
  // True (and logged under `caller`) when startRefusal refuses.
  // Posts the refusal as a notice.
  bool refusedStart(std::string_view caller);
  // False when the start is refused; then nothing has changed.
  bool beginManualSession(platform::Date at);
  // The stop road shared by stopKeepingAwake, toggleKeepAwake and the
  // Control Center off request.
  void stopPath();
  void startIndefiniteSession(platform::Date now);

  // Writes under isApplyingDefaults, so the hub does not take its own writes
  // for the user's.
  void writeOwnDefaults(const std::function<void()>& write);

  // Hands the watches' reasons to the state machine and publishes.
  void watchesDidChange();

  void pauseTriggersForOneHour();

  // Requests from other processes.
  void installCLIObserver();
  void installControlObserver();
  // The command-line request's text, decoded once; posts the reply when
  // there is one.
  void handleCLIRequest(const std::optional<std::string>& object);
  void handleControlRequest(bool value);
  // Any thread: the agent-hold controller's change callback.
  void agentHoldsDidChange(std::vector<TriggerReason> reasons);
  std::optional<std::string> processCLITextRequest(const std::string& text);

  std::weak_ptr<VGXTriggerBridgeDelegate> delegate_;
  std::weak_ptr<VGXPublishedStateFollower> lockKeeper_;
  AwakeController controller_;
  VGXHubNeighbours neighbours_;
  const VGXHubPlatform& platform_ = neighbours_.platform;
  std::shared_ptr<VGXHubWatches> watches_;
  std::unique_ptr<HubTriggerMonitor> monitor_;
  bool started_ = false;
  std::optional<double> clockOffset_;
  bool monitorRuns_ = false;
  TriggerConfiguration monitorConfiguration_;
  TriggerDecision decision_;
  // The stored value the cached rules were decoded from.
  mutable std::optional<platform::PropertyValue> configurationSource_;
  mutable TriggerConfiguration configuration_ = TriggerConfiguration::defaultConfiguration();
  std::shared_ptr<platform::Timer> tickTimer_;
  // While the tick timer's own firing runs: when it was due.
  std::optional<platform::Date> firingTickDue_;
  // Whether the tick timer was set since it last fired.
  bool tickArmed_ = false;
  platform::ObserverHandle defaultsObserver_;
  std::vector<platform::ObserverHandle> workspaceObservers_;
  std::vector<platform::ObserverHandle> notificationObservers_;
  platform::UserDefaults& defaults_;
  bool isApplyingDefaults_ = false;
  // The stored Focus mode and the last outcome published.
  FocusModeTracker focus_;
  platform::ObserverHandle cliObserver_;
  platform::ObserverHandle controlObserver_;
  platform::ObserverHandle thermalObserver_;
  platform::ObserverHandle thermalFollower_;
  std::atomic<bool> isPresencePosting_ = false;
  bool defaultsChangeScheduled_ = false;
  std::string lastPolicySignature_;
  // While publishing: the one context every listener's status text is written with.
  std::optional<StatusTextContext> publishingContext_;
};

}  // namespace vigilix
