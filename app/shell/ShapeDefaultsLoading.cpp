#include "app/shell/ShapeDefaultsLoading.h"

#include "app/workspace/ContentsManager.h"
#include "foundation/TVXResourceMap.h"
#include "rip/Tiles.h"

void load_shape_defaults() {
  load_shape_defaults_from(GetContentsManager().GetPrimaryResourceFile().GetRefNum());
}

bw::platform::Handle load_resource_with_memory_check(uint32_t type, int16_t id) {
  TVXResourceMap* map = ResourceMapOf(CurResFile());
  if (map == nullptr) return nullptr;
  TVXResource* stub = nullptr;
  if (map->Get(type, id, &stub, false) != kVXNoErr || stub == nullptr) return nullptr;
  const int64_t size = stub->Size();
  stub->Release();
  if (!EnsureTileMemory(GetTileManager(), size)) return nullptr;
  return Get1Resource(type, id);
}
