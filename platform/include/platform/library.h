// Loading shared objects at run time (the plug-ins and language libraries).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace plat {

class Library {
public:
    // Loads a shared object. A name without '/' is looked up in the
    // installation directory first (as given, then with ".so" appended; a
    // trailing ".dll" is read as ".so"), then by the system's loader.
    // Null with *error set (ERROR_MOD_NOT_FOUND, or ERROR_BAD_FORMAT for a
    // file that is not a loadable object); *detail gets the loader's text.
    static std::unique_ptr<Library> load(std::string_view name, std::uint32_t* error = nullptr,
                                         std::string* detail = nullptr);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // The address of an exported symbol, or null.
    void* symbol(const char* name) const;

    template <typename F>
    F function(const char* name) const {
        return reinterpret_cast<F>(symbol(name));
    }

    const std::string& path() const { return path_; }

private:
    Library(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    void* handle_;
    std::string path_;
};

}  // namespace plat
