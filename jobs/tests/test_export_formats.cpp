// The table of formats: one row per format, rows that agree with themselves, and the type of each
// file's extension leading back to its row.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "ConfigFile.h"
#include "ExportFormats.h"
#include "ExportRun.h"

// Walks every value of the enumeration and counts the rows of that type. aeNone must have no row
// and each other value exactly one, so the table holds AllowedExportCount - 1 rows in all, as the
// last check confirms.
TEST(ExportFormatTable, EveryFormatHasExactlyOneRowUnderAName) {
  const auto formats = ExportFormats();
  std::set<std::string> names;
  for (int type = 0; type < AllowedExportCount; ++type) {
    const auto rows =
        std::count_if(formats.begin(), formats.end(), [&](const TExportFormat& f) { return f.Type == type; });
    EXPECT_EQ(rows, type == aeNone ? 0 : 1) << type;
    if (type == aeNone) continue;
    const TExportFormat& format = ExportFormatOf(type);
    EXPECT_EQ(format.Type, type);
    // Compares addresses, so the row that ExportFormatOf finds must be the very element at the
    // index ExportFormatIndex gives, not just an equal row somewhere else.
    EXPECT_EQ(&formats[static_cast<std::size_t>(ExportFormatIndex(type))], &format);
    // std::set::insert returns false in its second member for a name already seen, which flags two
    // rows sharing one name.
    EXPECT_TRUE(names.insert(format.Name).second) << "a second format named " << format.Name;
  }
  EXPECT_EQ(formats.size(), static_cast<std::size_t>(AllowedExportCount - 1));
}

TEST(ExportFormatTable, ExactlyOneDefaultFormat) {
  int defaults = 0;
  for (const TExportFormat& format : ExportFormats()) defaults += format.Default ? 1 : 0;
  EXPECT_EQ(defaults, 1);
  EXPECT_TRUE(DefaultExportFormat().Default);
}

// aeNone and values outside the enumeration (below zero, at AllowedExportCount, or far above it)
// do not fail. Each gets a row of type aeNone and index -1, with no file choice and every function
// pointer null.
TEST(ExportFormatTable, NoFormatAndValuesOutsideTheEnumerationHaveNothing) {
  for (int type : {static_cast<int>(aeNone), -1, AllowedExportCount, 200}) {
    const TExportFormat& format = ExportFormatOf(type);
    EXPECT_EQ(format.Type, aeNone) << type;
    EXPECT_EQ(ExportFormatIndex(type), -1) << type;
    EXPECT_FALSE(format.ChoosesFile) << type;
    EXPECT_EQ(format.Exporter.Create, nullptr) << type;
    EXPECT_EQ(format.ComponentOf, nullptr) << type;
    EXPECT_EQ(format.WriteOptions, nullptr) << type;
    EXPECT_EQ(format.ReadOptions, nullptr) << type;
  }
}

TEST(ExportFormatTable, TheConsolesExporterIsOfTheRunsClass) {
  TExportComponents components;
  for (const TExportFormat& format : ExportFormats()) {
    // Every row needs ComponentOf, even a row that cannot create its exporter. Rows without a
    // Create function stop after this check.
    ASSERT_NE(format.ComponentOf, nullptr) << format.Name;
    if (!format.Exporter.Create) continue;
    // The component taken from the shared components object and a freshly created one must both
    // report the class name the row records.
    EXPECT_EQ(format.ComponentOf(components)->ClassName(), format.Exporter.ClassName) << format.Name;
    EXPECT_EQ(format.Exporter.Create()->ClassName(), format.Exporter.ClassName) << format.Name;
  }
}

TEST(ExportFormatTable, OwnOptionsAreWrittenAndReadAlike) {
  for (const TExportFormat& format : ExportFormats()) {
    // A row has both a writer and a reader of options exactly when its Options kind is not None.
    const bool own = format.Options != TFormatOptions::None;
    EXPECT_EQ(format.WriteOptions != nullptr, own) << format.Name;
    EXPECT_EQ(format.ReadOptions != nullptr, own) << format.Name;
    // Formats sharing their options share how they are written, read and copied.
    for (const TExportFormat& other : ExportFormats()) {
      // Rows without their own options skip the inner loop entirely; None rows have nothing to
      // share.
      if (other.Options != format.Options || !own) continue;
      EXPECT_EQ(other.WriteOptions, format.WriteOptions) << format.Name << " / " << other.Name;
      EXPECT_EQ(other.ReadOptions, format.ReadOptions) << format.Name << " / " << other.Name;
      EXPECT_EQ(other.CopySettings, format.CopySettings) << format.Name << " / " << other.Name;
    }
  }
}

TEST(ExportFormatTable, EachFileFormatsExtensionsLeadBackToIt) {
  for (const TExportFormat& format : ExportFormats()) {
    if (!format.ChoosesFile) continue;
    const std::string extension = ExportExtension(format.Type);
    ASSERT_FALSE(extension.empty()) << format.Name;
    EXPECT_EQ(TConfigFile::ExportTypeFromFileName("out." + extension), format.Type) << format.Name;
    // Testing the first character skips an empty second extension. A non-empty one must also lead
    // back to this row's type.
    if (*format.OtherExtension) {
      EXPECT_EQ(TConfigFile::ExportTypeFromFileName("out." + std::string(format.OtherExtension)), format.Type)
          << format.Name;
    }
  }
}
