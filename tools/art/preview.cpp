/*
 * Composes one PNG from the four image sets: a strip of enlarged items for each set, then a sample
 * room below. The room is first drawn at its natural size by the board's layering, with each
 * shadow chosen from the solid cells to the left, above and diagonally above-left. Both parts pass
 * through Enlarged before being copied to the sheet.
 */
#include "preview.h"

#include <algorithm>

#include "platform/dxg_file.h"
#include "platform/image_list.h"

namespace vellorin::art {
namespace {

using plat::Surface;

Surface Enlarged(const Surface& s, int factor) {
  // Integer division below maps each factor x factor square to one source pixel, so edges stay
  // sharp.
  Surface out(s.Width() * factor, s.Height() * factor);
  for (int y = 0; y < out.Height(); ++y)
    for (int x = 0; x < out.Width(); ++x) out.SetPixel(x, y, s.Pixel(x / factor, y / factor));
  return out;
}

// A sample room: '#' wall, '.' floor, '$' box, 'o' aim, '*' box on aim, '@' player, '+' player on
// aim, 'M' moving wall, ' ' black, 'c' cracked wall, 'm' mossy wall, 'p' pebbles, 'k' cracked floor.
constexpr const char* kRoom[] = {
    "            ", " ####m###   ", " #..p.o.c   ", " #.$.M..#   ",
    " m.#.$*.### ", " #.@..k...# ", " #..#M.+.o# ", " ##c#######",
};

int TileOf(char c) {
  switch (c) {
    case '#':
      return 1;
    case '$':
    case '*':
      return 2;
    case 'o':
    case '+':
      return 3;
    case 'M':
      return 4;
    case ' ':
      return 5;
    case 'c':
      return 6;
    case 'm':
      return 7;
    case 'p':
      return 8;
    case 'k':
      return 9;
    // Plain floor, which also lies under the player's '@'.
    default:
      return 0;
  }
}

}  // namespace

void WritePreview(const std::string& data_dir, const std::string& out_png) {
  auto load = [&](const char* name) { return plat::LoadDxg(data_dir + "/" + name); };
  auto tiles = load("Tiles1.dxg"), player = load("Player.dxg"), shading = load("Shading.dxg"),
       anim = load("Anim.dxg");
  constexpr int kZoom = 4, kCell = 24 * kZoom, kGap = 8;
  const int columns = 13;
  const int rows_of_items = 4;
  const int rooms_w = 12, rooms_h = 8;
  // The sheet is 13 * 104 + 8 = 1360 wide and 4 * 104 + 8 + 576 + 8 = 1008 high; the room, 864
  // wide at 3x, fits inside.
  Surface sheet(columns * (kCell + kGap) + kGap,
                rows_of_items * (kCell + kGap) + kGap + rooms_h * 24 * 3 + kGap, 0x505050);

  // One row per set; sprites and overlays over the plain floor, as the game shows them.
  const std::vector<plat::TPictureCollectionItem>* sets[] = {&tiles, &player, &shading, &anim};
  // Items past the 13th column are left out, since the sheet has no room for them.
  for (int row = 0; row < rows_of_items; ++row)
    for (size_t i = 0; i < sets[row]->size() && static_cast<int>(i) < columns; ++i) {
      Surface cell(24, 24);
      // Row 0 holds the tiles themselves, so only the other sets get a floor beneath.
      if (row > 0 && !tiles.empty()) tiles[0].DrawOnto(cell, 0, 0, 0);
      (*sets[row])[i].DrawOnto(cell, 0, 0, 0);
      Surface big = Enlarged(cell, kZoom);
      sheet.Blit(big, {0, 0, big.Width(), big.Height()}, kGap + static_cast<int>(i) * (kCell + kGap),
                 kGap + row * (kCell + kGap));
    }

  // The sample room at 3x, drawn cell by cell like the board: tile, shadow chain, player.
  Surface room(rooms_w * 24, rooms_h * 24);
  // Cells outside the room, or past the end of a shorter row, read as black and so cast no shadow.
  auto at = [&](int x, int y) -> char {
    if (y < 0 || y >= rooms_h || x < 0 || x >= static_cast<int>(std::char_traits<char>::length(kRoom[y])))
      return ' ';
    return kRoom[y][x];
  };
  auto solid = [&](int x, int y) {
    char c = at(x, y);
    return c == '#' || c == '$' || c == '*' || c == 'M' || c == 'c' || c == 'm';
  };
  for (int y = 0; y < rooms_h; ++y)
    for (int x = 0; x < rooms_w; ++x) {
      int tile = TileOf(at(x, y));
      if (tile < static_cast<int>(tiles.size())) tiles[tile].DrawOnto(room, x * 24, y * 24, 0);
      bool c = solid(x, y), l = solid(x - 1, y), u = solid(x, y - 1), d = solid(x - 1, y - 1);
      // The order matters: the corner cases come before the plain edges, so items 0 and 1 are
      // reached only when the diagonal cell is solid too. At (4, 3) the box on the left has open
      // cells above and diagonally, giving 4; at (3, 2) the wall above continues to the left,
      // giving 1. Solid cells get none.
      int shadow = -1;
      if (l && u && !c)
        shadow = 2;
      else if (d && !u && !l && !c)
        shadow = 3;
      else if (l && !d && !u && !c)
        shadow = 4;
      else if (u && !d && !l && !c)
        shadow = 5;
      else if (l && !c)
        shadow = 0;
      else if (u && !c)
        shadow = 1;
      if (shadow >= 0 && shadow < static_cast<int>(shading.size()))
        shading[shadow].DrawOnto(room, x * 24, y * 24, 0);
      // The player goes on last, so the shadow falls on the tile and not over the figure.
      if ((at(x, y) == '@' || at(x, y) == '+') && !player.empty())
        player[0].DrawOnto(room, x * 24, y * 24, 0);
    }
  Surface big = Enlarged(room, 3);
  sheet.Blit(big, {0, 0, big.Width(), big.Height()}, kGap, rows_of_items * (kCell + kGap) + kGap);
  sheet.SavePng(out_png);
}

}  // namespace vellorin::art
