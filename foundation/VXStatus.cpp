#include "foundation/VXStatus.h"

VXStatus StatusFromOSErr(int16_t err) {
  if (err >= -24 && err <= -17) return kVXErrParameter;
  if (err >= -117 && err <= -109) return kVXErrNoMemory;
  switch (err) {
    case 0:
      return kVXNoErr;
    case -33:
    case -34:
    case -50:
    case -128:
      return kVXErrParameter;
    case -35:
    case -36:
    case -38:
      return kVXErrIO;
    case -39:
      return kVXErrEndOfFile;
    case -40:
    case -51:
    case -52:
      return kVXErrBadPosition;
    case -41:
    case -108:
    case -151:
    case -152:
      return kVXErrMemoryFull;
    case -42:
    case -121:
      return kVXErrTooManyOpen;
    case -43:
    case -120:
    case -124:
      return kVXErrNotFound;
    case -44:
    case -46:
      return kVXErrVolumeLocked;
    case -45:
      return kVXErrFileLocked;
    case -47:
      return kVXErrFileBusy;
    case -49:
      return kVXErrOpenForWriting;
    case -53:
      return kVXErrVolumeOffLine;
    case -54:
    case -61:
      return kVXErrPermission;
    case -64:
    case -65:
      return kVXErrDriveMissing;
    case -99:
      return kVXErrNoMemory;
    case -102:
      return kVXErrNoSuchData;
    // A refused move is reported as the input/output error it has always been
    // treated as, in the status form every caller tests for.
    case -122:
      return kVXErrIO;
    case -192:
      return kVXErrResNotFound;
    default:
      return kVXErrGeneral;
  }
}
