// FileServingBench.cpp: one small file served below a base URI, beside opening and
// reading the same file with Boost.Filesystem and a stream.
//
// The library's side is the whole of util::handleFileRequest: the checks that keep the
// path below the root, its date, its type and its body, each asking the file system
// what it needs. The peer only opens and reads, which is the floor of that work.
#include <core/http/FileServing.hpp>
#include <core/http/Request.hpp>
#include <core/http/Response.hpp>

#include <iterator>
#include <string>

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>
#include <boost/filesystem/fstream.hpp>

#include "ScratchFolder.hpp"

using namespace velorin::core;

namespace {

constexpr const char* kContent = "small\n";

// A site folder holding one small file.
const boost::filesystem::path& siteRoot()
{
   static const bench::ScratchFolder site("velorin-site-%%%%%%%%", [](const boost::filesystem::path& root) {
      boost::filesystem::create_directory(root / "css");
      boost::filesystem::ofstream(root / "css" / "small.txt", std::ios::binary) << kContent;
   });
   return site.path();
}

void Library_ServeSmallFile(benchmark::State& state)
{
   const std::string root = siteRoot().string();
   http::Request request;
   request.setUri("/static/css/small.txt");
   request.setHeader("Host", "example.com");
   for (auto _ : state)
   {
      http::Response response;
      http::util::handleFileRequest(root, "/static/", request, &response);
      if (response.statusCode() != 200 || response.body() != kContent)
         state.SkipWithError("not served");
      benchmark::DoNotOptimize(response.body().data());
   }
}

void Boost_ReadSmallFile(benchmark::State& state)
{
   const boost::filesystem::path root = siteRoot();
   const std::string relative = "css/small.txt";
   for (auto _ : state)
   {
      boost::filesystem::ifstream stream(root / relative, std::ios::binary);
      const std::string body((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
      if (body != kContent)
         state.SkipWithError("not read");
      benchmark::DoNotOptimize(body.data());
   }
}

BENCHMARK(Library_ServeSmallFile)->Name("FileServing/SmallFile/Library")->Unit(benchmark::kMicrosecond);
BENCHMARK(Boost_ReadSmallFile)->Name("FileServing/SmallFile/Peer:boost")->Unit(benchmark::kMicrosecond);

} // namespace
