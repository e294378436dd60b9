// FilePathBench.cpp: lexical path operations on 100,000 typical paths, FilePath beside
// boost::filesystem::path doing the same work on the same strings.
//
// Listing a folder of 10,000 files compares getChildren with collecting the entries of
// a directory_iterator; the size of a tree of 1,000 small files in 10 folders compares
// getSizeRecursive with summing file_size over a recursive_directory_iterator.
//
// The paths use '/' and start with a network root (//server/share), the one form that
// is absolute under both Windows and POSIX rules, so that completion needs no working
// directory on either side. The "per_op" counter is the time of one operation.
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include <shared_core/FilePath.hpp>

#include "ScratchFolder.hpp"

namespace {

using velorin::core::FilePath;

// The number of generated paths; each lexical benchmark below walks all of them once per
// iteration, and setPerOperation divides its time by this count.
constexpr std::size_t kPathCount = 100000;

// Builds the path texts on the first call only and returns the same vector afterwards, so the
// FilePath and Boost sides work on identical strings.
const std::vector<std::string>& typicalPaths()
{
   static const std::vector<std::string> paths = [] {
      const char* folders[] = {"Users", "me", "projects", "velorin", "src", "cpp", "shared_core", "include",
                               "build", "Release", "AppData", "Local", "logs", "docs", "tests", "data"};
      const char* names[] = {"FilePath", "main", "report", "index", "settings", "notes", "archive.tar", "README"};
      const char* extensions[] = {".cpp", ".hpp", ".txt", ".log", ".json", ".gz", "", ".conf"};
      // A fixed seed for std::mt19937, whose output sequence the standard fixes, so every run
      // generates the same paths.
      std::mt19937 random(20261210);
      std::vector<std::string> result;
      // Reserving the full count keeps the vector from regrowing during the one-time build.
      result.reserve(kPathCount);
      for (std::size_t i = 0; i < kPathCount; ++i)
      {
         // Every path starts at the network root, for example
         // "//server/share/src/logs/main417.cpp", so it is absolute without a working directory.
         std::string path = "//server/share";
         // random() % 6 gives 0 to 5, so each path has between 2 and 7 folder levels below the
         // share.
         const int depth = 2 + static_cast<int>(random() % 6);
         for (int level = 0; level < depth; ++level)
            path += std::string("/") + folders[random() % std::size(folders)];
         // The file name is a name, a number below 1000 and an extension, which may be empty.
         // "archive.tar" + "42" + ".gz" gives "archive.tar42.gz", so some names hold two dots.
         path += std::string("/") + names[random() % std::size(names)] + std::to_string(random() % 1000) +
                 extensions[random() % std::size(extensions)];
         result.push_back(path);
      }
      return result;
   }();
   return paths;
}

// Converts each text to a FilePath once, so the query benchmarks time only the query and not the
// parsing.
const std::vector<FilePath>& filePaths()
{
   static const std::vector<FilePath> paths = [] {
      std::vector<FilePath> result;
      for (const std::string& text : typicalPaths())
         result.emplace_back(text);
      return result;
   }();
   return paths;
}

const std::vector<boost::filesystem::path>& boostPaths()
{
   // Builds each boost path from its string through the range constructor, once, as filePaths does
   // for FilePath.
   static const std::vector<boost::filesystem::path> paths(typicalPaths().begin(), typicalPaths().end());
   return paths;
}

// Reports per path rather than per iteration. kIsIterationInvariantRate multiplies kPathCount by
// the iterations and divides by the time; kInvert flips that into time per path. Ten iterations in
// 50 ms give 1,000,000 paths / 0.05 s = 2e7 per second, inverted to 50 ns per path.
void setPerOperation(benchmark::State& state)
{
   state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPathCount));
   state.counters["per_op"] = benchmark::Counter(static_cast<double>(kPathCount),
                                                 benchmark::Counter::kIsIterationInvariantRate |
                                                    benchmark::Counter::kInvert);
}

// The containment test of FilePath::isWithin, written with Boost's own parts.
bool boostIsWithin(const boost::filesystem::path& path, const boost::filesystem::path& scope)
{
   // Identical paths count as within before any normalising is done.
   if (path == scope)
      return true;
   const boost::filesystem::path normalPath = path.lexically_normal();
   const boost::filesystem::path normalScope = scope.lexically_normal();
   // A normalised scope whose text is longer than the path's is taken as not containing it, before
   // any element is compared.
   if (normalScope.native().size() > normalPath.native().size())
      return false;
   // pathElement advances in step with scopeElement, so the loop compares the two paths element by
   // element from the root.
   auto pathElement = normalPath.begin();
   for (auto scopeElement = normalScope.begin(); scopeElement != normalScope.end(); ++scopeElement, ++pathElement)
   {
      // A "." element in the normalised scope ends the walk as a match, whatever elements the path
      // still has left.
      if (scopeElement->native() == ".")
         return true;
      // The path running out before the scope does, or any differing element, means the path is
      // not within the scope.
      if (pathElement == normalPath.end() || *pathElement != *scopeElement)
         return false;
   }
   // Every scope element matched a leading element of the path; for example, scope
   // //server/share/Users/me and path //server/share/Users/me/src/x.cpp.
   return true;
}

// Times parsing text into a FilePath; DoNotOptimize keeps each temporary from being discarded as
// unused.
void FilePath_Construct(benchmark::State& state)
{
   const auto& texts = typicalPaths();
   for (auto _ : state)
   {
      for (const std::string& text : texts)
         benchmark::DoNotOptimize(FilePath(text));
   }
   setPerOperation(state);
}

// Boost's counterpart of FilePath_Construct, on the same strings.
void Boost_Construct(benchmark::State& state)
{
   const auto& texts = typicalPaths();
   for (auto _ : state)
   {
      for (const std::string& text : texts)
         benchmark::DoNotOptimize(boost::filesystem::path(text));
   }
   setPerOperation(state);
}

// Calls getAbsolutePath on each prebuilt FilePath; the row pairs with Boost's generic_string
// below.
void FilePath_GenericForm(benchmark::State& state)
{
   for (auto _ : state)
   {
      for (const FilePath& path : filePaths())
         benchmark::DoNotOptimize(path.getAbsolutePath());
   }
   setPerOperation(state);
}

void Boost_GenericForm(benchmark::State& state)
{
   for (auto _ : state)
   {
      // On POSIX generic_string() hands out the stored text itself; copy it, as
      // FilePath hands out a new string.
      for (const auto& path : boostPaths())
         benchmark::DoNotOptimize(std::string(path.generic_string()));
   }
   setPerOperation(state);
}

// Times getParent on each prebuilt path; the Boost row times parent_path on the same texts.
void FilePath_Parent(benchmark::State& state)
{
   for (auto _ : state)
   {
      for (const FilePath& path : filePaths())
         benchmark::DoNotOptimize(path.getParent());
   }
   setPerOperation(state);
}

void Boost_Parent(benchmark::State& state)
{
   for (auto _ : state)
   {
      for (const auto& path : boostPaths())
         benchmark::DoNotOptimize(path.parent_path());
   }
   setPerOperation(state);
}

void FilePath_Filename(benchmark::State& state)
{
   for (auto _ : state)
   {
      for (const FilePath& path : filePaths())
         benchmark::DoNotOptimize(path.getFilename());
   }
   setPerOperation(state);
}

// filename() returns a boost path, so .string() converts it to text as a caller wanting the name
// would; the conversion is timed too.
void Boost_Filename(benchmark::State& state)
{
   for (auto _ : state)
   {
      for (const auto& path : boostPaths())
         benchmark::DoNotOptimize(path.filename().string());
   }
   setPerOperation(state);
}

void FilePath_Extension(benchmark::State& state)
{
   for (auto _ : state)
   {
      for (const FilePath& path : filePaths())
         benchmark::DoNotOptimize(path.getExtension());
   }
   setPerOperation(state);
}

// Like Boost_Filename, the extension path is converted to a string inside the timed loop.
void Boost_Extension(benchmark::State& state)
{
   for (auto _ : state)
   {
      for (const auto& path : boostPaths())
         benchmark::DoNotOptimize(path.extension().string());
   }
   setPerOperation(state);
}

// text.substr(15) drops the 15 characters of "//server/share/", leaving a relative path such as
// "Users/me/main17.cpp" to complete against "//server/share/work". The substr copy is made inside
// the timed loop on both sides.
void FilePath_Complete(benchmark::State& state)
{
   const FilePath base("//server/share/work");
   for (auto _ : state)
   {
      for (const std::string& text : typicalPaths())
         benchmark::DoNotOptimize(base.completePath(text.substr(15)));
   }
   setPerOperation(state);
}

void Boost_Complete(benchmark::State& state)
{
   const boost::filesystem::path base("//server/share/work");
   for (auto _ : state)
   {
      for (const std::string& text : typicalPaths())
         benchmark::DoNotOptimize(boost::filesystem::absolute(boost::filesystem::path(text.substr(15)), base));
   }
   setPerOperation(state);
}

// Only paths whose first two generated folders are "Users" and then "me" fall inside this scope;
// the rest must be rejected.
void FilePath_IsWithin(benchmark::State& state)
{
   const FilePath scope("//server/share/Users/me");
   for (auto _ : state)
   {
      for (const FilePath& path : filePaths())
         benchmark::DoNotOptimize(path.isWithin(scope));
   }
   setPerOperation(state);
}

void Boost_IsWithin(benchmark::State& state)
{
   const boost::filesystem::path scope("//server/share/Users/me");
   for (auto _ : state)
   {
      for (const auto& path : boostPaths())
         benchmark::DoNotOptimize(boostIsWithin(path, scope));
   }
   setPerOperation(state);
}

// A folder of kListedFiles empty files.
constexpr int kListedFiles = 10000;

// Built on the first call by the lambda passed to ScratchFolder, which receives the folder's path.
// Each std::ofstream temporary creates an empty file and closes it at the end of its statement.
const boost::filesystem::path& listedFolder()
{
   static const bench::ScratchFolder folder("velorin-listing-%%%%%%%%", [](const boost::filesystem::path& path) {
      for (int i = 0; i < kListedFiles; ++i)
         std::ofstream((path / ("entry-" + std::to_string(i) + ".txt")).string());
   });
   return folder.path();
}

// A fresh vector on each iteration keeps the allocation of the children inside the timed work.
void FilePath_List(benchmark::State& state)
{
   const FilePath folder(listedFolder().string());
   for (auto _ : state)
   {
      std::vector<FilePath> children;
      // A true result from getChildren is treated as failure, and so is any count other than
      // kListedFiles; either one marks the row as failed.
      if (folder.getChildren(children) || children.size() != kListedFiles)
         state.SkipWithError("listing failed");
      benchmark::DoNotOptimize(children.data());
   }
   // Items are listed entries, so the reported rate is per file rather than per listing.
   state.SetItemsProcessed(state.iterations() * kListedFiles);
}

void Boost_List(benchmark::State& state)
{
   const boost::filesystem::path& folder = listedFolder();
   for (auto _ : state)
   {
      std::vector<boost::filesystem::path> children;
      // A default-constructed directory_iterator is the end iterator; the loop gathers every
      // entry's path.
      for (boost::filesystem::directory_iterator it(folder), end; it != end; ++it)
         children.push_back(it->path());
      if (children.size() != kListedFiles)
         state.SkipWithError("listing failed");
      benchmark::DoNotOptimize(children.data());
   }
   state.SetItemsProcessed(state.iterations() * kListedFiles);
}

// A tree of kTreeFolders folders of kTreeFilesPerFolder six-byte files.
constexpr int kTreeFolders = 10;
constexpr int kTreeFilesPerFolder = 100;
// Each file holds the six bytes "abcdef", so 6 × 10 × 100 = 6,000 bytes is the expected total.
constexpr std::uint64_t kTreeBytes = 6 * kTreeFolders * kTreeFilesPerFolder;

const boost::filesystem::path& sizedTree()
{
   static const bench::ScratchFolder tree("velorin-tree-%%%%%%%%", [](const boost::filesystem::path& path) {
      for (int folder = 0; folder < kTreeFolders; ++folder)
      {
         const boost::filesystem::path sub = path / ("folder-" + std::to_string(folder));
         boost::filesystem::create_directory(sub);
         for (int i = 0; i < kTreeFilesPerFolder; ++i)
            std::ofstream((sub / ("entry-" + std::to_string(i) + ".txt")).string()) << "abcdef";
      }
   });
   return tree.path();
}

void FilePath_SizeRecursive(benchmark::State& state)
{
   const FilePath tree(sizedTree().string());
   for (auto _ : state)
   {
      // A total other than kTreeBytes marks the row as failed instead of timing the wrong work.
      if (tree.getSizeRecursive() != kTreeBytes)
         state.SkipWithError("wrong size");
   }
   state.SetItemsProcessed(state.iterations() * kTreeFolders * kTreeFilesPerFolder);
}

void Boost_SizeRecursive(benchmark::State& state)
{
   const boost::filesystem::path& tree = sizedTree();
   for (auto _ : state)
   {
      std::uint64_t total = 0;
      for (boost::filesystem::recursive_directory_iterator it(tree), end; it != end; ++it)
      {
         // Folder entries are skipped, so only regular files add to the total.
         if (boost::filesystem::is_regular_file(it->status()))
            total += boost::filesystem::file_size(it->path());
      }
      if (total != kTreeBytes)
         state.SkipWithError("wrong size");
   }
   state.SetItemsProcessed(state.iterations() * kTreeFolders * kTreeFilesPerFolder);
}

// Rows are named "FilePath/<operation>/Library" and ".../Peer:boost", so each operation's pair
// sorts together; milliseconds suit iterations that each cover all the paths.
BENCHMARK(FilePath_Construct)->Name("FilePath/Construct/Library")->Unit(benchmark::kMillisecond);
BENCHMARK(Boost_Construct)->Name("FilePath/Construct/Peer:boost")->Unit(benchmark::kMillisecond);
BENCHMARK(FilePath_GenericForm)->Name("FilePath/GenericForm/Library")->Unit(benchmark::kMillisecond);
BENCHMARK(Boost_GenericForm)->Name("FilePath/GenericForm/Peer:boost")->Unit(benchmark::kMillisecond);
BENCHMARK(FilePath_Parent)->Name("FilePath/Parent/Library")->Unit(benchmark::kMillisecond);
BENCHMARK(Boost_Parent)->Name("FilePath/Parent/Peer:boost")->Unit(benchmark::kMillisecond);
BENCHMARK(FilePath_Filename)->Name("FilePath/Filename/Library")->Unit(benchmark::kMillisecond);
BENCHMARK(Boost_Filename)->Name("FilePath/Filename/Peer:boost")->Unit(benchmark::kMillisecond);
BENCHMARK(FilePath_Extension)->Name("FilePath/Extension/Library")->Unit(benchmark::kMillisecond);
BENCHMARK(Boost_Extension)->Name("FilePath/Extension/Peer:boost")->Unit(benchmark::kMillisecond);
BENCHMARK(FilePath_Complete)->Name("FilePath/Complete/Library")->Unit(benchmark::kMillisecond);
BENCHMARK(Boost_Complete)->Name("FilePath/Complete/Peer:boost")->Unit(benchmark::kMillisecond);
BENCHMARK(FilePath_IsWithin)->Name("FilePath/IsWithin/Library")->Unit(benchmark::kMillisecond);
BENCHMARK(Boost_IsWithin)->Name("FilePath/IsWithin/Peer:boost")->Unit(benchmark::kMillisecond);
BENCHMARK(FilePath_List)->Name("FilePath/List/Library")->Unit(benchmark::kMillisecond);
BENCHMARK(Boost_List)->Name("FilePath/List/Peer:boost")->Unit(benchmark::kMillisecond);
BENCHMARK(FilePath_SizeRecursive)->Name("FilePath/SizeRecursive/Library")->Unit(benchmark::kMillisecond);
BENCHMARK(Boost_SizeRecursive)->Name("FilePath/SizeRecursive/Peer:boost")->Unit(benchmark::kMillisecond);

} // namespace
