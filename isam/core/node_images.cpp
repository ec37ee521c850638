/*
 * Spares repeated reads of index blocks by keeping copies of them in the file's FileChanges.
 * NodeImagesValidate notes the counter at which an operation found an index, and IndexBlockRead
 * then tries NodeImageGet before it reads the file. Both go through ReadableChange, so nothing is
 * served or kept until the index has been validated.
 */
#include "isam/core/node_images.h"

#include <cstring>

#include "isam/core/file_change.h"
#include "isam/core/file_context.h"
#include "isam/core/file_layout.h"
#include "isam/core/status_codes.h"

namespace cardora::isam::core {
namespace {

// Bytes of images a file keeps at most; past that they are all dropped.
constexpr std::size_t kImageBytesKept = std::size_t{8} << 20;

// The change of the current file when the working index's state, as this
// change read it, is the one the images are taken at; else nullptr.
FileChanges* ReadableChange() {
  FileChanges* changes = ChangeOpen();
  if (changes == nullptr) return nullptr;
  const IndexParams& params = WorkingIndexParams();
  if (params.serial == 0) return nullptr;
  const auto read = changes->indexes_read.find(params.serial);
  // Once the working index's counter moves on, say from 7 to 8, the noted 7 no longer matches and
  // the images go unused.
  if (read == changes->indexes_read.end() || read->second != params.change_counter) return nullptr;
  return changes;
}

bool Untouched(int32_t block) {
  return !ChangeTouched(BlockPosition(block), BlockSize());
}

}  // namespace

void NodeImagesValidate(int32_t serial, int32_t counter) {
  FileChanges* changes = ChangeOpen();
  if (changes == nullptr || serial == 0) return;
  changes->indexes_read[serial] = counter;
}

bool NodeImageGet(int32_t block, uint8_t* destination) {
  FileChanges* changes = ReadableChange();
  if (changes == nullptr) return false;
  const auto found = changes->node_images.find(block);
  if (found == changes->node_images.end()) return false;
  const FileChanges::NodeImage& image = found->second;
  const IndexParams& params = WorkingIndexParams();
  // Images are keyed by block number alone, so the serial tells whether the block was read for
  // this index.
  if (image.serial != params.serial || image.counter != params.change_counter ||
      image.bytes.size() != static_cast<std::size_t>(BlockSize()) || !Untouched(block)) {
    return false;
  }
  std::memcpy(destination, image.bytes.data(), image.bytes.size());
  return true;
}

int16_t IndexBlockRead(int32_t block, uint8_t* destination) {
  if (!BlockNumberValid(block)) return kStatusBadBlock;
  if (NodeImageGet(block, destination)) return kStatusOk;
  const int16_t status = FileReadAt(BlockPosition(block), destination, BlockSize());
  if (status != kStatusOk) return status;
  // The destination is already filled, so failing to keep an image is no error.
  FileChanges* changes = ReadableChange();
  if (changes == nullptr || !Untouched(block)) return kStatusOk;
  const auto size = static_cast<std::size_t>(BlockSize());
  // Creates an empty entry for a new block, whose size of 0 leads into the branch below.
  FileChanges::NodeImage& image = changes->node_images[block];
  if (image.bytes.size() != size) {
    if (changes->node_image_bytes + size > kImageBytesKept) {
      // Frees the entry that image refers to as well, hence the immediate return.
      NodeImagesDrop(*changes);
      return kStatusOk;
    }
    changes->node_image_bytes += size - image.bytes.size();
    image.bytes.resize(size);
  }
  image.serial = WorkingIndexParams().serial;
  image.counter = WorkingIndexParams().change_counter;
  std::memcpy(image.bytes.data(), destination, size);
  return kStatusOk;
}

void NodeImagesDrop(FileChanges& changes) {
  changes.node_images.clear();
  changes.node_image_bytes = 0;
}

}  // namespace cardora::isam::core
