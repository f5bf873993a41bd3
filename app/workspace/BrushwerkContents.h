// Content items: a file or folder of the application's content that the
// user works with through a copy in the current workspace's folder.
//
// Each item has a home folder (the application's content it belongs to) and
// a location folder (where it was opened last: the home folder, or the
// user's content folder). Opening in mode 3 provides the user's copy from
// the home folder's default when it is missing.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/TVXStringUTF8.h"
#include "foundation/VXFile.h"
#include "foundation/VXFolders.h"

// Open modes.
inline constexpr int16_t kContentsOpenInHome = 0;
inline constexpr int16_t kContentsOpenUserCopy = 3;

class BrushwerkContents {
 public:
  BrushwerkContents() = default;
  BrushwerkContents(const BrushwerkContents&) = delete;
  BrushwerkContents& operator=(const BrushwerkContents&) = delete;
  virtual ~BrushwerkContents() = default;

  // Sets the item up: its home folder, the application's resource file and
  // the user's content folder (a file object naming a folder, shared by the
  // items, not owned).
  void Init(const FSRef& homeFolder, int16_t homeResourceFile, IVXFile* userFolder);
  // Sets the item up by a file name searched among the bundle's resources:
  // the home folder becomes that file's folder when it is found, and stays
  // as it was otherwise. True when found.
  bool InitFromBundleResource(const TVXStringUTF8& name, int16_t homeResourceFile,
                              IVXFile* userFolder);

  // Opens the named item (a name, possibly with sub-folders): mode 0 in the
  // home folder, mode 3 in the user's folder (provided from the home
  // folder's default first when missing). A file still missing is made as
  // an empty resource file of `createType` (creator 'QZPC') when one is
  // given; a folder item never is. 0 when the item then holds it, -43 when
  // it is missing, -120 when the user's folder cannot be referenced, or the
  // status of making it. A resource or data file missing where it is opened
  // also reports alert 251 naming it (report_failure). Before Init it
  // throws the text "Uninitialized BrushwerkContents".
  int16_t Open(const TVXStringUTF8& name, int16_t mode, OSType createType = 0,
               bool isFolder = false);

  // The reference of `name` inside the location folder.
  int16_t MakeFileRef(const TVXStringUTF8& name, FSRef& out) const;
  // The path of `name` inside the location folder; -43 when no reference
  // can be made for it (the item is missing).
  int16_t GetFilePath(TVXStringUTF8& out, const TVXStringUTF8& name) const;

  // Only resource files can be closed: on any other item it throws the
  // text "Unimplemented Close() for this BrushwerkContents".
  virtual void Close();

  // The home folder and the location folder both resolve.
  bool IsValid() const;
  bool IsUsable() const { return IsValid(); }

  // The location and home folder paths, each ending with "/"; false when
  // the folder does not resolve.
  bool GetUserFolderPath(TVXStringUTF8& out) const { return FSRefToFolderPath(out, location_); }
  bool GetAppFolderPath(TVXStringUTF8& out) const { return FSRefToFolderPath(out, home_); }

 protected:
  // Prepares the user's copy of `name` and sets `location`.
  virtual int16_t ResolveLocation(const TVXStringUTF8& name, FSRef& location);
  // Opens `name` inside `folder`.
  virtual int16_t OpenAt(const TVXStringUTF8& name, const FSRef& folder, int access) = 0;

  TVXStringUTF8 UserFolderPath() const;

  FSRef home_;
  FSRef location_;
  int16_t homeResourceFile_ = -1;
  bool isFolder_ = false;
  IVXFile* userFolder_ = nullptr;
};

// A library resource file: opening it opens its resources (read and write
// in the user's copy, read only in the home folder). Closed when destroyed.
class ResourceFile : public BrushwerkContents {
 public:
  // `separations`: the item is the separations file of the bundle.
  explicit ResourceFile(bool separations = false) : separations_(separations) {}
  ~ResourceFile() override { ResourceFile::Close(); }
  // The reference number of the open resource file; -1 when closed.
  int16_t GetRefNum() const { return refNum_; }
  // Stores `refNum`; with `closeOld`, a different file open before is
  // closed first (the same number stays open).
  void SetRefNum(int16_t refNum, bool closeOld);
  bool IsSeparations() const { return separations_; }
  // Closes the resource file (saving its changes); nothing when closed.
  void Close() override;

 protected:
  int16_t OpenAt(const TVXStringUTF8& name, const FSRef& folder, int access) override;

 private:
  bool separations_;
  int16_t refNum_ = -1;
};

// A data file of a content folder: holding it means it exists.
class DataFile : public BrushwerkContents {
 protected:
  int16_t OpenAt(const TVXStringUTF8& name, const FSRef& folder, int access) override;
};

// A folder of the user's content, made when missing.
class ContentsFolder : public BrushwerkContents {
 protected:
  int16_t ResolveLocation(const TVXStringUTF8& name, FSRef& location) override;
  int16_t OpenAt(const TVXStringUTF8& name, const FSRef& folder, int access) override;
};

// The art-material area's library record file. The item only owns it:
// the area opens it (WorkspaceShellServices::open_portfolio_library_file)
// and hands over how it is closed, since the content items sit below the
// libraries that read them.
struct LibraryRecordFile;
struct SessionDataFile;
using LibraryFileCloser = void (*)(LibraryRecordFile*);

// The image portfolio's data-file item: it holds the portfolio's open
// library file, null at first.
class PortfolioDataFile : public BrushwerkContents {
 public:
  PortfolioDataFile() = default;
  ~PortfolioDataFile() override { SetLibraryFile(nullptr, nullptr); }
  LibraryRecordFile* GetLibraryFile() const { return file_; }
  // Adopts `file` (closed by `close` when it is replaced or the item goes);
  // a different file held before is closed. The same file stays open.
  void SetLibraryFile(LibraryRecordFile* file, LibraryFileCloser close);

 protected:
  // The library file of `name` inside `folder` opened and adopted: 0, or
  // -43 when there is no such file or it is no portfolio (the file held
  // before then stays).
  int16_t OpenAt(const TVXStringUTF8& name, const FSRef& folder, int access) override;

 private:
  LibraryRecordFile* file_ = nullptr;
  LibraryFileCloser close_ = nullptr;
};

// A library a portfolio folder item holds: the art-material area's library
// object, owned by the item and destroyed through this base.
class PortfolioLibrary {
 public:
  PortfolioLibrary() = default;
  PortfolioLibrary(const PortfolioLibrary&) = delete;
  PortfolioLibrary& operator=(const PortfolioLibrary&) = delete;
  virtual ~PortfolioLibrary() = default;
  // The library's open record file; null when none opened.
  virtual LibraryRecordFile* RecordFile() const = 0;
};

// The pattern and nozzle libraries' folder item. It holds the kind's pair
// of libraries: the first (the application's, or the one the user opened)
// and the second (the user's own), and which of the two is current.
class PortfolioFolder : public ContentsFolder {
 public:
  // Destroy the library of that slot, store `library` and make it current.
  void SetFirstFile(std::unique_ptr<PortfolioLibrary> library);
  void SetSecondFile(std::unique_ptr<PortfolioLibrary> library);
  // Make that slot current and answer its record file (null when empty).
  LibraryRecordFile* GetFirstFile();
  LibraryRecordFile* GetSecondFile();
  LibraryRecordFile* GetCurrentFile() const;
  // Makes the slot whose record file is `file` current (the second slot is
  // tried first); false, the current slot as it was, when neither's is.
  bool SelectByFile(const LibraryRecordFile* file);
  const PortfolioLibrary* First() const { return first_.get(); }
  const PortfolioLibrary* Second() const { return second_.get(); }
  // Destroys both libraries.
  void Clear();

 private:
  std::unique_ptr<PortfolioLibrary> first_;
  std::unique_ptr<PortfolioLibrary> second_;
  PortfolioLibrary* current_ = nullptr;
};

// The script library's session data file in the user's content folder.
// Opening it makes the file the script library's session file; where there
// is none yet an empty one is made (a file that exists but does not open is
// kept as it is). The status is 0 once the item holds a file, and -36 when
// it has opened none and cannot open or make this one: the caller tells the
// user (alert 174).
class ScriptDataFile : public DataFile {
 public:
  // The session data file the script library has open (null before one
  // opens). The library owns it and may close it: the item asks the library
  // each time instead of keeping a pointer that would outlive the file.
  SessionDataFile* GetSessionFile() const;
  // Makes `file` the script library's session file; the library does not
  // own it either.
  void SetSessionFile(SessionDataFile* file);

 protected:
  // A missing file is made when it is opened: only the folder must resolve.
  int16_t ResolveLocation(const TVXStringUTF8& name, FSRef& location) override;
  int16_t OpenAt(const TVXStringUTF8& name, const FSRef& folder, int access) override;

 private:
  bool opened_ = false;
};
