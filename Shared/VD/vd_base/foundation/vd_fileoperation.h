#pragma once

#include <cstdint>

class VD_Path;

// Copying and moving files and folders.
//
// A single item (a file, or a folder with everything in it) is copied or moved on a worker thread
// of its own; its progress and its end are broadcast as reports of code kFileOpReportCode through
// the notification centre, so any handler on the interface thread can follow it:
//   "VD_FileOp"    the address of the requester's cancel flag ("%lld"): the operation's identity
//   "percentDone"  the fraction done, 0 to 1 ("%f"; not a percentage despite its name)
//   "complete"     "TRUE" in the final report, "FALSE" in progress reports
//   "Error"        0 in progress reports; in the final report 0, kFileOpFailed or
//                  kFileOpCancelled
// An accepted operation gives zero or more progress reports of rising fraction, then exactly one
// final report. The copy is built under a hidden name beside the destination and put in place
// only when complete, so a failed or cancelled operation leaves nothing half-copied behind; an
// existing destination is never replaced.
//
// The cancel flag is one byte owned by the requester: setting it to non-zero (on the interface
// thread, while a report is being handled) stops the operation at that report. It must live
// until the final report has arrived.

inline constexpr int32_t kFileOpReportCode = -100980;

inline constexpr uint8_t kFileOpMove = 0;
inline constexpr uint8_t kFileOpCopy = 1;

inline constexpr int32_t kFileOpDone = 0;
inline constexpr int32_t kFileOpMissingArgument = -3;
inline constexpr int32_t kFileOpFailed = -5;
inline constexpr int32_t kFileOpSourceMissing = -6;
inline constexpr int32_t kFileOpRenameFailed = -7;
inline constexpr int32_t kFileOpFolderMissing = -11;
inline constexpr int32_t kFileOpDestinationExists = -12;
inline constexpr int32_t kFileOpCancelled = -17;

// Starts copying (kFileOpCopy) or moving (kFileOpMove) the source to the destination, the full
// path the item is to have. Clears the flag. kFileOpDone when the worker was started (or, for
// equal source and destination texts, when the final report has already been delivered);
// kFileOpMissingArgument, kFileOpSourceMissing, kFileOpFolderMissing (the destination's parent is
// no folder) or kFileOpFailed (no thread), each without any report.
[[nodiscard]] int32_t StartFileOperation(
    uint8_t kind, const VD_Path* source, const VD_Path* destination, uint8_t* cancelFlag);
[[nodiscard]] int32_t StartCopyItem(
    uint8_t* cancelFlag, const VD_Path* source, const VD_Path* destination);
[[nodiscard]] int32_t StartMoveItem(
    uint8_t* cancelFlag, const VD_Path* source, const VD_Path* destination);

// Broadcasts one report; afterwards true when the flag is clear (go on), false when it is set.
bool NotifyFileOpProgress(uint8_t* cancelFlag, double fraction, bool complete, int32_t error);

// For a requester that goes away before the final report: sets the flag and hands it over to
// the operation, which deletes it (it must come from new) after its final report; a flag of an
// operation that has already ended is deleted at once.
void AbandonFileOperation(uint8_t* cancelFlag);

// Copies the folder's content into the destination folder (created, one level, when missing),
// recursively, replacing files of the same names and deleting nothing. Sub-folders whose names
// begin with a dot are skipped; a link to a folder is copied as a link. False as soon as
// anything cannot be copied, and for a destination inside the source.
[[nodiscard]] bool CopyFolder(const VD_Path& source, const VD_Path& destination);

// Moves the item to a new full path where nothing may exist yet: kFileOpDone,
// kFileOpMissingArgument, kFileOpSourceMissing, kFileOpDestinationExists or
// kFileOpRenameFailed.
[[nodiscard]] int32_t RenameItem(const VD_Path* source, const VD_Path* destination);
