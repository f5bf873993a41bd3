// What the document model gives the tile store when its scratch file is full.
//
// The undo code defines PurgeOldestUndoEntry: it deletes the oldest undo
// entry of the documents, or failing that the oldest redo entry, with the
// pictures and tiles it holds, and answers true; false when both lists are
// empty. Start-up installs it with SetTileSpaceHandler (rip/Tiles.h) before
// StartRasterLibrary.
//
// The tile store calls it only on the main thread, outside parallel regions,
// and never while it holds its list or file section, so the purge may free
// pictures (FreeTilePicture) and end undo pairings. It must not ask the tile
// store for tiles.
#pragma once

bool PurgeOldestUndoEntry();
