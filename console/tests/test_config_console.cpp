// A configuration written by the configuration writer, read back by the wizard's reader and by the
// console's.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ConfigFile.h"
#include "Vorta.h"
#include "console_reader_bridge.h"
#include "exporter_template_util.h"
#include "dataset.h"
#include "inifile.h"
#include "jobs_test_util.h"

using namespace jobs_test;

namespace {

class ConfigReaderTest : public ::testing::Test {
protected:
  TempDir dir;
};

// Values with blanks at their ends read back whole in the wizard's reader and in Tabrun's.
TEST_F(ConfigReaderTest, BlanksAtTheEndsOfValuesSurviveBothReaders) {
  auto table = MakeItem("shop", "public.trail ", dir / "out/items.csv");
  table->SetExportType(aeCSV);
  table->FileName = dir / "out/items.csv";
  table->SetHeader("  indented\nplain\n\"quoted\"");
  TConfigConnection conn{true, "db.example.org", "5433", "carol", " pw "};
  TConfigFile::SaveConfiguration(dir / "job.cfg", conn, {{ckTable, table.get()}});

  TConfiguration c = TConfigFile::LoadConfiguration(dir / "job.cfg");
  EXPECT_EQ(c.Connection.Password, " pw ");
  ASSERT_EQ(c.Items.size(), 1u);
  EXPECT_EQ(c.Items[0].Table->TableName, "public.trail ");
  EXPECT_EQ(c.Items[0].Table->Header(), "  indented\nplain\n\"quoted\"");

  EXPECT_EQ(ReadPasswordWithConsole(dir / "job.cfg"), " pw ");
  const std::string templateFile = TIniFile(dir / "job.cfg").ReadString("Templates", "table0", "");
  TMemDataSet ds;
  ds.AddFieldDef("id", ftInteger);
  std::unique_ptr<TVorta> e = ReadTemplateIntoExporter(templateFile, ds, aeCSV, "public.trail ");
  ASSERT_TRUE(e);
  ASSERT_EQ(e->Header.Count(), 3);
  EXPECT_EQ(e->Header[0], "  indented");
  EXPECT_EQ(e->Header[2], "\"quoted\"");
}

}  // namespace
