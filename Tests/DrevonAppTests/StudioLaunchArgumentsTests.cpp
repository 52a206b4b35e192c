/*
 * Runs one mixed argument list through studioLaunchLinks, with /home/user as the folder that
 * relative paths start from.
 */
#include <gtest/gtest.h>

#include "DrevonApp/App/StudioLaunchArguments.hpp"

namespace drevon::app {
namespace {

TEST(StudioLaunchArguments, LinksStayAndPathsBecomeAbsoluteFileLinks) {
    const QStringList arguments{"drevon://surface?path=/tmp/x",
                                "DREVON://integrity",
                                "file:///Volumes/Backup/disk.img",
                                "-platform",  // options are the toolkit's, not links
                                "",
                                "images/disk.img",
                                "../other/Dæta 1.img",
                                "/abs/path with space.img"};
    // Six of the eight arguments remain, in their given order; the option and the empty string
    // leave no gap. "../other" climbs from /home/user to /home/other, and "æ" becomes its two
    // UTF-8 bytes, %C3%A6.
    const QStringList expected{"drevon://surface?path=/tmp/x",
                               "DREVON://integrity",
                               "file:///Volumes/Backup/disk.img",
                               "file:///home/user/images/disk.img",
                               "file:///home/other/D%C3%A6ta%201.img",
                               "file:///abs/path%20with%20space.img"};
    // Joining the lists compares count and order too, and prints both readably on failure.
    EXPECT_EQ(studioLaunchLinks(arguments, "/home/user").join(" | ").toStdString(), expected.join(" | ").toStdString());
}

}  // namespace
}  // namespace drevon::app
