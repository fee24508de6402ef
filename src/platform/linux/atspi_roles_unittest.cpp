/*
 * Pins the role mapping and the hidden-popup rule that other code relies on by exact string and
 * value kind. The cases call the lookup functions directly with role numbers and state bits, so no
 * application or bus is involved.
 */
#include "platform/linux/atspi_roles.h"

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include <string>

namespace quelt {
namespace {

TEST(AtspiRoles, TheRolesTheLogicComparesComeFromTheirAtspiCounterparts) {
  const struct {
    AtspiRole atspi;
    std::string role;
  } cases[] = {
      {ATSPI_ROLE_FRAME, "AXWindow"},         {ATSPI_ROLE_DIALOG, "AXWindow"},
      {ATSPI_ROLE_WINDOW, "AXWindow"},        {ATSPI_ROLE_MENU, "AXMenu"},
      {ATSPI_ROLE_MENU_BAR, "AXMenuBar"},     {ATSPI_ROLE_CHECK_MENU_ITEM, "AXMenuItem"},
      {ATSPI_ROLE_SCROLL_BAR, "AXScrollBar"}, {ATSPI_ROLE_SCROLL_PANE, "AXScrollArea"},
      {ATSPI_ROLE_PUSH_BUTTON, "AXButton"},   {ATSPI_ROLE_ENTRY, "AXTextField"},
      {ATSPI_ROLE_INVALID, "AXUnknown"},
  };
  // Comparing with a std::string compares the characters; between two const char* EXPECT_EQ would
  // compare addresses, hence EXPECT_STREQ below.
  for (const auto& c : cases) EXPECT_EQ(roleInfo(c.atspi).role, c.role) << c.atspi;
  // ATSPI_ROLE_INVALID above is a slot within the table; 9999 lies past its end and tests the
  // bounds check.
  EXPECT_STREQ(roleInfo(9999).role, "AXUnknown");
}

TEST(AtspiRoles, APasswordTextIsASecureFieldWhoseTextIsNeverAValue) {
  const RoleInfo& password = roleInfo(ATSPI_ROLE_PASSWORD_TEXT);
  EXPECT_STREQ(password.subrole, "AXSecureTextField");
  // ValueKind::none keeps prefetchOwnReads from requesting the text of a password field.
  EXPECT_EQ(password.value, ValueKind::none);
  EXPECT_EQ(roleInfo(ATSPI_ROLE_TEXT).value, ValueKind::text);
  EXPECT_EQ(roleInfo(ATSPI_ROLE_SCROLL_BAR).value, ValueKind::scrollFraction);
}

TEST(AtspiRoles, LabelsParagraphsAndHeadingsReadTheirTextButNeverSetIt) {
  for (AtspiRole role : {ATSPI_ROLE_LABEL, ATSPI_ROLE_STATIC, ATSPI_ROLE_CAPTION,
                         ATSPI_ROLE_PARAGRAPH, ATSPI_ROLE_HEADING}) {
    EXPECT_EQ(roleInfo(role).value, ValueKind::staticText) << role;
  }
  EXPECT_STREQ(roleInfo(ATSPI_ROLE_PARAGRAPH).role, "AXStaticText");
  EXPECT_STREQ(roleInfo(ATSPI_ROLE_HEADING).role, "AXHeading");
}

TEST(AtspiRoles, OnlyClosedMenusAndHiddenTopLevelWindowsAreHidden) {
  const uint64_t showing = uint64_t{1} << ATSPI_STATE_SHOWING;
  EXPECT_TRUE(isHiddenPopup(ATSPI_ROLE_MENU, 0, false));
  EXPECT_FALSE(isHiddenPopup(ATSPI_ROLE_MENU, showing, false));
  EXPECT_TRUE(isHiddenPopup(ATSPI_ROLE_WINDOW, 0, true));
  EXPECT_TRUE(isHiddenPopup(ATSPI_ROLE_FRAME, 0, true));
  // The same frame and states as the line before: only its place in the tree makes the difference.
  EXPECT_FALSE(isHiddenPopup(ATSPI_ROLE_FRAME, 0, false));
  EXPECT_FALSE(isHiddenPopup(ATSPI_ROLE_PUSH_BUTTON, 0, false));
}

}  // namespace
}  // namespace quelt
