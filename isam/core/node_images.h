// Node images kept between operations: the blocks of an index (branches,
// leaves, duplicate blocks) as an earlier operation read them, so that a
// search need not read the nodes again while the index is unchanged.
//
// There is no block cache otherwise: every operation reads the file afresh,
// so that programs sharing it see each other's changes. An image is used
// only after the operation's own read of the index directory (IndexLookup)
// shows the index in the state the image was taken in: the same serial
// number (which no other index of the file ever has, file_layout.h) and the
// same ChangeCounter, which every change of the index's nodes moves on. An
// image is never used for a block the operation itself has written, and
// every rollback drops all images of the file.
//
// Everything works on the current file and its working index; without a
// change open (a file no other program can see yet) nothing is kept.
#pragma once

#include <cstdint>

#include "isam/core/engine_state.h"

namespace cardora::isam::core {

// The index with that serial number is, as this operation read its entry,
// at the state counter (IndexLookup calls it). Serial 0 (an index of a file
// made before serial numbers) keeps no images.
void NodeImagesValidate(int32_t serial, int32_t counter);

// Reads a block of the working index into destination (BlockSize bytes):
// from its image when one holds, else from the file, keeping an image of it.
int16_t IndexBlockRead(int32_t block, uint8_t* destination);
// The image of the block, when one holds, into destination: true.
bool NodeImageGet(int32_t block, uint8_t* destination);

// Drops every image of a file (its change was rolled back).
void NodeImagesDrop(FileChanges& changes);

}  // namespace cardora::isam::core
