// The records an agent hands out as enumeration and object handles. A handle
// is the address of a record the agent keeps, but only values it handed out
// and has not taken back are ever dereferenced: a stale or forged handle is
// refused with 6 or -4 and nothing is touched. Closing clears the record's
// tag before the record is freed.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "ksd_agent.h"
#include "platform/errors.h"

// The conversion kit's information requests: no agent answers any.
inline constexpr std::int32_t AGENT_NO_INFORMATION = 42;

// The one enumeration of a process (a new first call replaces it). `Walk`
// has a member `record` whose address is the handle and whose `tag` is
// AGENT_FIND_TAG while it lives.
template <class Walk>
class WalkSlot {
public:
    Walk* live(FINDHANDLE find) const {
        Walk* walk = walk_.get();
        return walk && find == handle_of(*walk) && walk->record.tag == AGENT_FIND_TAG ? walk : nullptr;
    }

    // findFirstObjectHandle: `start(walk, object)` prepares a new walk and
    // hands out its first object. The walk is kept on 0 and on 122 (a
    // repeated first call starts afresh).
    template <class Start>
    std::uint32_t first(FINDHANDLE* find, OBJECT_HANDLE* object, Start start) {
        if (!find) return plat::ERROR_INVALID_PARAMETER;
        *find = AGENT_INVALID_HANDLE;
        if (!object) return plat::ERROR_INVALID_PARAMETER;
        walk_.reset();
        try {
            auto walk = std::make_unique<Walk>();
            const std::uint32_t result = start(*walk, object);
            if (result == 0 || result == plat::ERROR_INSUFFICIENT_BUFFER) {
                walk_ = std::move(walk);
                *find = handle_of(*walk_);
            }
            return result;
        } catch (const std::bad_alloc&) {
            return plat::ERROR_NOT_ENOUGH_MEMORY;
        }
    }

    // findNextObjectHandle: `next(walk, object)` hands out the next object.
    template <class Next>
    std::uint32_t next(FINDHANDLE find, OBJECT_HANDLE* object, Next next) {
        Walk* walk = live(find);
        if (!walk) return plat::ERROR_INVALID_HANDLE;
        if (!object) return plat::ERROR_INVALID_PARAMETER;
        try {
            return next(*walk, object);
        } catch (const std::bad_alloc&) {
            return plat::ERROR_NOT_ENOUGH_MEMORY;
        }
    }

    std::uint32_t close(FINDHANDLE find) {
        Walk* walk = live(find);
        if (!walk) return plat::ERROR_INVALID_HANDLE;
        walk->record.tag = 0;
        walk_.reset();
        return 0;
    }

    void reset() { walk_.reset(); }

private:
    static FINDHANDLE handle_of(Walk& walk) { return reinterpret_cast<FINDHANDLE>(&walk.record); }
    std::unique_ptr<Walk> walk_;
};

// The open objects of a process. `Object` has a `tag`, AGENT_OBJECT_TAG
// while it is open.
template <class Object>
class ObjectTable {
public:
    Object* live(OBJHANDLE handle) const {
        const auto it = objects_.find(handle);
        return it != objects_.end() && it->second->tag == AGENT_OBJECT_TAG ? it->second.get() : nullptr;
    }

    // openObject: `open(&object)` opens it, 0 or the entry's error.
    template <class Open>
    std::int32_t open(OBJHANDLE* out, Open open) {
        if (!out) return plat::ERROR_INVALID_PARAMETER;
        *out = AGENT_INVALID_HANDLE;
        try {
            std::unique_ptr<Object> object;
            const std::int32_t result = open(&object);
            if (result != 0) return result;
            const auto handle = reinterpret_cast<OBJHANDLE>(object.get());
            objects_.emplace(handle, std::move(object));
            *out = handle;
            return 0;
        } catch (const std::bad_alloc&) {
            return plat::ERROR_NOT_ENOUGH_MEMORY;
        }
    }

    std::int32_t close(OBJHANDLE handle) {
        Object* object = live(handle);
        if (!object) return AGENT_BAD_HANDLE;
        object->tag = 0;
        objects_.erase(handle);
        return 0;
    }

    void clear() { objects_.clear(); }

private:
    std::unordered_map<OBJHANDLE, std::unique_ptr<Object>> objects_;
};

// readObjectAttributes' answer: the texts (name, value, ...) by the buffer
// protocol; -11 with the size needed when the buffer is too small.
std::int32_t answer_attributes(const std::vector<std::string>& texts, unsigned char* buffer, std::uint32_t size,
                               std::uint32_t* needed, std::uint32_t* count);

// getAttributeNames' answer: 122 with the size needed when the buffer is too
// small.
std::uint32_t answer_names(const std::vector<std::string>& names, unsigned char* buffer, std::uint32_t size,
                           std::uint32_t* needed, std::uint32_t* count);
