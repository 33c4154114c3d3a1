#pragma once
// Fixed-count arrays with bounds-checked access: sizing can fail with -1
// (no memory), an index outside the array gives -3.

#include "updater/app/kv_base.h"
#include "updater/device/kv_byte_array.h"  // CKvByteArray, the array of device transfers

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace hvx::updater {

template <typename T>
class CKvArray : public CKvBase {
public:
    explicit CKvArray(std::string objectName = "CKvArray") : CKvBase(std::move(objectName)) {}

    // Replaces the content by `count` value-initialised elements.
    int SetSize(std::size_t count) {
        try {
            items_.assign(count, T{});
        } catch (const std::bad_alloc&) {
            items_.clear();
            return Fail(-1);
        } catch (const std::length_error&) {
            items_.clear();
            return Fail(-1);
        }
        return 0;
    }
    std::size_t GetCount() const { return items_.size(); }

    int GetAt(std::size_t index, T& out) const {
        if (index >= items_.size())
            return const_cast<CKvArray*>(this)->Fail(-3);
        out = items_[index];
        return 0;
    }
    int SetAt(std::size_t index, const T& value) {
        if (index >= items_.size())
            return Fail(-3);
        items_[index] = value;
        return 0;
    }
    T* Data() { return items_.data(); }
    const T* Data() const { return items_.data(); }

private:
    std::vector<T> items_;
};

using CKvIntArray = CKvArray<int>;
using CKvStringArray = CKvArray<std::string>;

// A fixed-count array that owns the objects it points to.
template <typename T>
class CKvOwningPtrArray : public CKvBase {
public:
    CKvOwningPtrArray(std::string objectName, std::size_t count) : CKvBase(std::move(objectName)) {
        try {
            items_.reserve(count);
            for (std::size_t i = 0; i < count; ++i)
                items_.push_back(std::make_unique<T>());
        } catch (const std::bad_alloc&) {
            items_.clear();
            SetLastError(-1);
        }
    }
    std::size_t GetCount() const { return items_.size(); }
    // Null for an index outside the array.
    T* GetAt(std::size_t index) const { return index < items_.size() ? items_[index].get() : nullptr; }

private:
    std::vector<std::unique_ptr<T>> items_;
};

}  // namespace hvx::updater
