#include "core/device.h"

#include "platform/base/shared_instances.h"
#include "platform/runloop/main_thread_check.h"
#include "platform/runloop/weakly.h"

namespace vigilix {

using platform::weakly;

namespace {

constinit platform::SharedInstance<DZLDevice> sharedDevice{+[] { return DZLDevice::make(); }};

}  // namespace

DZLDevice& DZLDevice::currentDevice() {
  VIGILIX_DCHECK_MAIN_THREAD();
  return sharedDevice.get();
}

std::shared_ptr<DZLDevice> DZLDevice::make(platform::PowerSources& sources,
                                           platform::LowPowerMode& mode,
                                           platform::NotificationCenter& center,
                                           platform::DispatchQueue& mainQueue) {
  VIGILIX_DCHECK_MAIN_THREAD();
  return std::shared_ptr<DZLDevice>(new DZLDevice(sources, mode, center, mainQueue));
}

DZLDevice::DZLDevice(platform::PowerSources& sources, platform::LowPowerMode& mode,
                     platform::NotificationCenter& center, platform::DispatchQueue& mainQueue)
    : batteryMonitor_(sources),
      lowPowerModeMonitor_(DZLLowPowerModeMonitor::make(mode, center, mainQueue)),
      center_(center),
      mainQueue_(mainQueue) {}

void DZLDevice::setBatteryMonitoringEnabled(bool enabled) {
  VIGILIX_DCHECK_MAIN_THREAD();
  const bool was = isBatteryMonitoringEnabled();
  if (enabled) {
    if (!batteryMonitor_.hasBattery()) return;
    batteryMonitor_.setCapacityChangeHandler(weakly(this, [](DZLDevice& self) {
      if (self.isBatteryMonitoringEnabled())
        self.deviceParameterDidChange(kDZLDeviceParameterBattery);
    }));
    batteryMonitor_.registerForCapacityChangesIfNeeded();
  } else {
    batteryMonitor_.unregisterFromCapacityChanges();
    batteryMonitor_.setCapacityChangeHandler(nullptr);
  }
  // Only a change is news; a start with the watch off has nothing to tell.
  if (isBatteryMonitoringEnabled() != was)
    log_.log("{}",
             was ? "No longer following the battery's charge." : "Following the battery's charge.");
}

void DZLDevice::setLowPowerModeMonitoringEnabled(bool enabled) {
  VIGILIX_DCHECK_MAIN_THREAD();
  const bool was = isLowPowerModeMonitoringEnabled();
  if (enabled) {
    if (!lowPowerModeMonitor_->supportsLowPowerMode()) return;
    lowPowerModeMonitor_->setLowPowerModeChangeHandler(weakly(this, [](DZLDevice& self) {
      if (self.isLowPowerModeMonitoringEnabled())
        self.deviceParameterDidChange(kDZLDeviceParameterLowPowerMode);
    }));
    lowPowerModeMonitor_->registerForLowPowerModeChanges();
  } else {
    lowPowerModeMonitor_->unregisterFromLowPowerModeChanges();
    lowPowerModeMonitor_->setLowPowerModeChangeHandler(nullptr);
  }
  if (isLowPowerModeMonitoringEnabled() != was) {
    log_.log("{}", was ? "No longer following the power profile for Low Power Mode."
                       : "Following the power profile for Low Power Mode (power-saver).");
  }
}

void DZLDevice::deviceParameterDidChange(const std::string& parameter) {
  VIGILIX_DCHECK_MAIN_THREAD();
  platform::PropertyDictionary userInfo{{kDZLDeviceParameterKey, parameter}};
  mainQueue_.async(weakly(this, [userInfo = std::move(userInfo)](DZLDevice& self) {
    self.center_.post(kDZLDeviceParameterDidChangeNotification, &self, userInfo);
  }));
  log_.log("{} changed.",
           parameter == kDZLDeviceParameterBattery ? "The battery's charge" : "Low Power Mode");
}

}  // namespace vigilix
