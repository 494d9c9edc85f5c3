#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace vigilix {

// Who is at the machine, as logind knows it. The guard keeps a closed lid
// awake only for such a person: a process of another account, or of one
// logged in from elsewhere, is refused even at the application's path.
class VGXSeatSessions {
 public:
  virtual ~VGXSeatSessions() = default;
  // True when `uid` owns a session on a seat that is active (in the
  // foreground of its seat) and not remote, as last known; false too when
  // logind cannot tell. Never waits. A refused user with a session on a
  // seat (or anyone, while the last listing failed) has the sessions listed
  // again in the background, at most once a second, and is let in at a
  // retry; while the view is current a refused stranger asks nothing.
  virtual bool isAtASeat(std::uint32_t uid) = 0;
  // For the owner's loop: readable when `takeDepartures` has something; -1
  // when departures are never reported.
  virtual int fd() const { return -1; }
  // The users logind reported leaving their last active local seat session
  // since the last call (a lost bus is no departure).
  virtual std::vector<std::uint32_t> takeDepartures() { return {}; }

  // logind on the system bus, followed from a thread of its own over one
  // connection: the sessions are listed once (the call waits for that
  // listing, bounded by the bus timeout), again whenever logind's name gets
  // a new owner, and kept current from logind's SessionNew, SessionRemoved
  // and the sessions' PropertiesChanged. A signal counts only from logind's
  // present unique name, and only as a hint: the sessions it names are read
  // back from logind (or listed again) before the view changes.
  static std::unique_ptr<VGXSeatSessions> live();
};

}  // namespace vigilix
