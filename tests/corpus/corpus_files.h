// The GIF files of the shared corpus, for tests parameterised per file.
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

// Paths relative to the corpus folder; a single empty path when there is no corpus, so that a
// suite reports itself as skipped instead of vanishing.
inline std::vector<std::string> CorpusFiles() {
    namespace fs = std::filesystem;
    const fs::path root(PELO_CORPUS_DIR);
    std::vector<std::string> files;
    std::error_code error;
    if (fs::is_directory(root, error)) {
        for (auto it = fs::recursive_directory_iterator(root, error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            std::string extension = it->path().extension().string();
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            if (it->is_regular_file() && extension == ".gif")
                files.push_back(fs::relative(it->path(), root).string());
        }
    }
    std::sort(files.begin(), files.end());
    if (files.empty())
        files.emplace_back();
    return files;
}

// A test name made of the file's path without ".gif"; "NoCorpus" for the empty path.
inline std::string CorpusTestName(const std::string& File) {
    if (File.empty())
        return "NoCorpus";
    std::string name = File.substr(0, File.size() - 4);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

inline std::string CorpusPath(const std::string& File) {
    return (std::filesystem::path(PELO_CORPUS_DIR) / File).string();
}
