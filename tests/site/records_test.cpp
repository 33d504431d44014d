#include <gtest/gtest.h>

#include "site/records.h"
#include "tests/support/test_support.h"

// The run-wide records are made once; a later call keeps the first values
// (other tests of this process may have made them already).
TEST(Records, CreatedOnce) {
  RunSettings *settings = run_settings_create(true, false, S("/srv/site/"));
  bool deploy = settings->deploy;
  std::string root = std_of(settings->site_root);
  EXPECT_EQ(run_settings_create(!deploy, true, S("/other/")), settings);
  EXPECT_EQ((bool)g_run_settings->deploy, deploy);
  EXPECT_EQ(std_of(g_run_settings->site_root), root);
  SiteState *state = site_state_record_create(S("/srv/site/"), true, false, false, true);
  bool js = state->js;
  EXPECT_EQ(site_state_record_create(S("/x/"), false, true, true, !js), state);
  EXPECT_EQ((bool)g_site_state->js, js);
  BuildContext *context = build_context_create();
  EXPECT_EQ(build_context_create(), context);
}
