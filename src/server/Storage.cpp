/*
 * Turns the database URL into a ready back end, choosing by the URL's prefix and handing the pool
 * size through unchanged.
 */
#include "server/Storage.h"

#include <filesystem>

#include "server/PostgresStorage.h"
#include "server/SqliteStorage.h"

std::unique_ptr<Storage> OpenStorage(const std::string& url, int connections) {
    if (url.rfind("sqlite:", 0) == 0) {
        const std::string path = url.substr(7);
        if (path.empty()) throw StorageError("sqlite: wants a file path (sqlite:PATH)");
        const std::filesystem::path parent = std::filesystem::path(path).parent_path();
        std::error_code ec;
        // With the error code passed, a failed mkdir does not throw here. A bare file name has no
        // parent and skips this.
        if (!parent.empty()) std::filesystem::create_directories(parent, ec);
        return std::make_unique<SqliteStorage>(path, connections);
    }
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0)
        return std::make_unique<PostgresStorage>(url, connections);
    throw StorageError("the database is sqlite:PATH or postgresql://..., not '" + url.substr(0, 60) + "'");
}
