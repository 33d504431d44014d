#include <gtest/gtest.h>

#include "site/records.h"
#include "tests/support/test_support.h"

// The run-wide records are made once; a later call keeps the first values.
TEST(Records, CreatedOnce) {
  RunSettings *settings = run_settings_create(true, false, S("/srv/site/"));
  EXPECT_EQ(run_settings_create(false, true, S("/other/")), settings);
  EXPECT_TRUE(g_run_settings->deploy);
  EXPECT_EQ(std_of(g_run_settings->site_root), "/srv/site/");
  SiteState *state = site_state_record_create(S("/srv/site/"), true, false, false, true);
  EXPECT_EQ(site_state_record_create(S("/x/"), false, true, true, false), state);
  EXPECT_TRUE(g_site_state->file_path_checks);
  EXPECT_TRUE(g_site_state->js);
  BuildContext *context = build_context_create();
  EXPECT_EQ(build_context_create(), context);
}
