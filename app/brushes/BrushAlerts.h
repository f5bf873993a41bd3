// The alerts the brush library shows, one name per number.
#pragma once

#include <cstdint>

// Not enough memory to read a preview or a captured dab.
inline constexpr int16_t kAlertBrushOutOfMemory = 11;
// Restore Default Variant with the option key: delete every customized copy?
inline constexpr int16_t kAlertConfirmRestoreAllVariants = 85;
// The brushes folder of a location is missing, or a library file cannot be
// opened (^1 its name).
inline constexpr int16_t kAlertBrushesFolderMissing = 117;
inline constexpr int16_t kAlertLibraryFileNotOpened = kAlertBrushesFolderMissing;
// The library has no category folder.
inline constexpr int16_t kAlertLibraryHasNoCategory = 143;
// A user library or category folder cannot be created.
inline constexpr int16_t kAlertBrushFolderNotCreated = 152;
// Playing a variant command of a cloning variant with no clone source set
// (the stroke tools' own alert for that is kAlertNoCloneSource, 30).
inline constexpr int16_t kAlertVariantNeedsCloneSource = 114;
// The library exists in neither location (^1 the library name).
inline constexpr int16_t kAlertLibraryNotFound = 198;
// No category of that name (^1 category, ^2 library folder).
inline constexpr int16_t kAlertCategoryNotFound = 199;
// No variant of that name (^1 category, ^2 library folder, ^3 variant).
inline constexpr int16_t kAlertVariantNotFound = 344;
// The first category holds no variant (^3 the category).
inline constexpr int16_t kAlertCategoryHasNoVariant = 628;
// Library mover: a new item name of 32 bytes or more; a name the library
// holds already.
inline constexpr int16_t kAlertMoverNameTooLong = 335;
inline constexpr int16_t kAlertMoverNameInUse = 604;
// Looks: a look of that name exists, replace it? (stop alert: 1 replaces);
// the edited look text is ready to be read back (stop alert: 1 reads it);
// a look name too long; no document to make a look from; and Open Default
// Looks Library's question before the default library replaces the user's
// choice (this program's own alert: 1 goes on).
inline constexpr int16_t kAlertReplaceLook = 95;
inline constexpr int16_t kAlertLookEdited = 501;
inline constexpr int16_t kAlertLookNameTooLong = kAlertMoverNameTooLong;
inline constexpr int16_t kAlertNoLookTarget = 622;
inline constexpr int16_t kAlertOpenDefaultLooks = 626;

#include <string>

// Shows a brush alert with the parameter texts ^1 to ^3 (^0 stays empty).
void show_brush_alert(int16_t alert, const std::string& p1 = {}, const std::string& p2 = {},
                      const std::string& p3 = {});
