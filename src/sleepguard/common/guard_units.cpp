#include "sleepguard/common/guard_units.h"

#include <algorithm>

#include "sleepguard/common/guard_names.h"

namespace vigilix {
namespace {

std::string str(std::string_view text) { return std::string(text); }

// The folder that holds the state folder.
std::string stateParent() {
  const std::string_view state = VGXGuardNames::stateDirectory;
  return str(state.substr(0, state.rfind('/')));
}

std::vector<VGXUnitEntry> buildTable() {
  namespace N = VGXGuardNames;
  const std::string service = str(N::guardServiceUnit);
  const std::string client = str(N::guardSocketUnit);
  const std::string admin = str(N::adminSocketUnit);
  const std::string installer = str(N::installerServiceUnit);
  const std::string installerSocket = str(N::installerSocketUnit);
  return {
      {service, "Unit", "Description", "Vigilix sleep guard"},
      {service, "Unit", "Requires", client + " " + admin},
      {service, "Unit", "After", client + " " + admin},
      {service, "Service", "Type", "notify"},
      {service, "Service", "Environment",
       std::string(N::prefixVariable) + "=" + N::installPrefix()},
      {service, "Service", "ExecStart", str(N::guardExecutablePath)},
      {service, "Service", "WatchdogSec", "30"},
      {service, "Service", "Restart", "always"},
      // The app-missing finisher is started in the guard's group and must outlive it.
      {service, "Service", "KillMode", "process"},
      {service, "Service", "ProtectSystem", "strict"},
      // The finisher removes the state folder (a folder made writable on its own would be a
      // mount point, which cannot be removed) and these units.
      {service, "Service", "ReadWritePaths", stateParent() + " " + str(N::unitDirectory)},
      {service, "Service", "PrivateNetwork", "yes"},
      {service, "Service", "RestrictAddressFamilies", "AF_UNIX"},
      {service, "Service", "NoNewPrivileges", "yes"},
      // Peers' /proc entries are other users' (ptrace's read check), and the checks of their
      // programs may look through folders that are not root's.
      {service, "Service", "CapabilityBoundingSet", "CAP_SYS_PTRACE CAP_DAC_READ_SEARCH CAP_KILL"},
      {service, "Service", "SystemCallFilter", "@system-service"},
      {service, "Service", "SystemCallFilter", "~@privileged @resources"},
      // A program under a prefix in a home folder is still found and checked.
      {service, "Service", "ProtectHome", "read-only"},
      {service, "Service", "UMask", "0077"},
      {service, "Service", "PrivateTmp", "yes"},
      {service, "Service", "PrivateDevices", "yes"},
      {service, "Service", "PrivateMounts", "yes"},
      {service, "Service", "ProtectKernelTunables", "yes"},
      {service, "Service", "ProtectKernelModules", "yes"},
      {service, "Service", "ProtectKernelLogs", "yes"},
      {service, "Service", "ProtectControlGroups", "yes"},
      {service, "Service", "ProtectClock", "yes"},
      {service, "Service", "ProtectHostname", "yes"},
      {service, "Service", "RestrictNamespaces", "yes"},
      {service, "Service", "RestrictRealtime", "yes"},
      {service, "Service", "RestrictSUIDSGID", "yes"},
      {service, "Service", "LockPersonality", "yes"},
      {service, "Service", "MemoryDenyWriteExecute", "yes"},
      {service, "Service", "SystemCallArchitectures", "native"},
      {service, "Service", "SystemCallErrorNumber", "EPERM"},
      {service, "Service", "IPAddressDeny", "any"},
      // Four times the guard's cap of 64 connections: its own descriptors, the
      // peer checks' /proc reads and logind's calls always find one free.
      {service, "Service", "LimitNOFILE", "256"},
      {service, "Install", "WantedBy", "multi-user.target"},

      {client, "Unit", "Description", "Vigilix sleep guard client socket"},
      {client, "Socket", "ListenSequentialPacket", N::socketPath(N::guardMachService)},
      {client, "Socket", "FileDescriptorName", str(N::guardSocketName)},
      {client, "Socket", "SocketMode", "0666"},
      {client, "Socket", "Service", service},
      {client, "Install", "WantedBy", "sockets.target"},

      {admin, "Unit", "Description", "Vigilix sleep guard admin socket"},
      {admin, "Socket", "ListenSequentialPacket", N::socketPath(N::adminMachService)},
      {admin, "Socket", "FileDescriptorName", str(N::adminSocketName)},
      {admin, "Socket", "SocketMode", "0600"},
      {admin, "Socket", "Service", service},
      {admin, "Install", "WantedBy", "sockets.target"},

      {installer, "Unit", "Description", "Vigilix installer"},
      {installer, "Unit", "Requires", installerSocket},
      {installer, "Unit", "After", installerSocket},
      {installer, "Service", "Type", "simple"},
      {installer, "Service", "ExecStart", N::installerExecutablePath()},
      // It creates and removes the guard's state folder and writes the guard's units; it
      // talks to systemd and logind on their local sockets.
      {installer, "Service", "ProtectSystem", "strict"},
      {installer, "Service", "ReadWritePaths", stateParent() + " " + str(N::unitDirectory)},
      {installer, "Service", "PrivateNetwork", "yes"},
      {installer, "Service", "RestrictAddressFamilies", "AF_UNIX"},
      {installer, "Service", "NoNewPrivileges", "yes"},
      // Staged files are made root's; peers' /proc entries are other users'; a guard left
      // running is ended.
      {installer, "Service", "CapabilityBoundingSet",
       "CAP_CHOWN CAP_SYS_PTRACE CAP_DAC_READ_SEARCH CAP_KILL"},
      {installer, "Service", "SystemCallFilter", "@system-service"},
      {installer, "Service", "ProtectHome", "read-only"},
      {installer, "Service", "PrivateTmp", "yes"},
      {installer, "Service", "PrivateDevices", "yes"},
      {installer, "Service", "PrivateMounts", "yes"},
      {installer, "Service", "ProtectKernelTunables", "yes"},
      {installer, "Service", "ProtectKernelModules", "yes"},
      {installer, "Service", "ProtectKernelLogs", "yes"},
      {installer, "Service", "ProtectControlGroups", "yes"},
      {installer, "Service", "ProtectClock", "yes"},
      {installer, "Service", "ProtectHostname", "yes"},
      {installer, "Service", "RestrictNamespaces", "yes"},
      {installer, "Service", "RestrictRealtime", "yes"},
      {installer, "Service", "RestrictSUIDSGID", "yes"},
      {installer, "Service", "LockPersonality", "yes"},
      {installer, "Service", "MemoryDenyWriteExecute", "yes"},
      {installer, "Service", "SystemCallArchitectures", "native"},
      {installer, "Service", "SystemCallErrorNumber", "EPERM"},
      {installer, "Service", "IPAddressDeny", "any"},

      {installerSocket, "Unit", "Description", "Vigilix installer socket"},
      {installerSocket, "Socket", "ListenSequentialPacket", N::socketPath(N::installerMachService)},
      {installerSocket, "Socket", "FileDescriptorName", str(N::installerSocketName)},
      {installerSocket, "Socket", "SocketMode", "0666"},
      {installerSocket, "Socket", "Service", installer},
      {installerSocket, "Install", "WantedBy", "sockets.target"},
  };
}

}  // namespace

const std::vector<VGXUnitEntry>& VGXGuardUnitTable() {
  static const std::vector<VGXUnitEntry> table = buildTable();
  return table;
}

std::vector<std::string> VGXGuardUnitNames() {
  return {str(VGXGuardNames::guardServiceUnit), str(VGXGuardNames::guardSocketUnit),
          str(VGXGuardNames::adminSocketUnit)};
}

std::vector<std::string> VGXInstallerUnitNames() {
  return {str(VGXGuardNames::installerServiceUnit), str(VGXGuardNames::installerSocketUnit)};
}

std::string VGXRenderUnit(std::string_view unit) {
  std::string text;
  std::string_view section;
  for (const auto& entry : VGXGuardUnitTable()) {
    if (entry.unit != unit) continue;
    if (text.empty()) text = "# Associated application: run.tarvo.vigilix\n";
    if (entry.section != section) {
      section = entry.section;
      text += "\n[" + entry.section + "]\n";
    }
    text += entry.key + "=" + entry.value + "\n";
  }
  return text;
}

}  // namespace vigilix
