#include <gtest/gtest.h>

#include "menu/edit_fixture.h"
#include "menu/menu_form.h"

namespace vellorin::test {
namespace {

using plat::test::QuietBackend;

// The menu window alone, without its creation handler (no picture file, no game window).
class MenuFormTest : public ::testing::Test {
 protected:
  QuietBackend backend;
  plat::TApplication app{backend};
};

TEST_F(MenuFormTest, CentresWithoutRaisingToZeroOnASmallScreen) {
  backend.screenWidth = 601;  // (601 - 640) / 2 rounds toward zero: -19
  backend.screenHeight = 400;
  TMenuForm menu(app);
  menu.Show();
  EXPECT_EQ(menu.Left, -19);
  EXPECT_EQ(menu.Top, -40);
  EXPECT_EQ(backend.shownAt, std::make_pair(-19, -40));
}

TEST_F(MenuFormTest, EditBoxLiesOverThePictureAndTheLabelUnderIt) {
  TMenuForm menu(app);
  menu.Image1.Picture = plat::Surface(kMenuWidth, kMenuHeight, 0x808080);
  menu.Repaint();
  const plat::Surface& p = menu.Picture();
  EXPECT_EQ(p.Pixel(265, 273), plat::clBlack);   // inside the edit box: its black background
  EXPECT_EQ(p.Pixel(400, 292), plat::clBlack);   // its far corner
  EXPECT_EQ(p.Pixel(263, 273), 0x808080u);       // just left of it: the picture
  EXPECT_EQ(p.Pixel(209, 225), 0x808080u);       // the label is covered by the picture
  EXPECT_EQ(menu.ActiveControl(), &menu.Edit1);  // the box holds the focus
}

}  // namespace
}  // namespace vellorin::test
