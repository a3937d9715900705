/*
 * Looks up properties by name along a class's ancestry, reads and writes them through typed
 * accessors, and renders method signatures as text. A name goes through GetPropInfo to a hash
 * index that is built once per class on first use, and comes back as a property row. The accessors
 * by name find the row first and then call the accessors by row, which pick the function for the
 * asked value family and raise EPropertyError when it is missing. Enumeration names and signatures
 * are worked out straight from the rows' tables.
 */
#include "vcl/TypInfo.h"

#include "vcl/System.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>

namespace vcl {

// ---- Name index ----------------------------------------------------------------------

namespace {
// Works on unsigned bytes without the locale: 'A' (65) becomes 'a' (97), and bytes above 127 stay
// as they are.
constexpr unsigned char LowerAscii(unsigned char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}
bool SameAscii(std::string_view a, const char* b, std::size_t bLength) noexcept {
    if (a.size() != bLength) return false;
    for (std::size_t i = 0; i < bLength; ++i)
        if (LowerAscii(static_cast<unsigned char>(a[i])) !=
            LowerAscii(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
} // namespace

// Must fold case just as SameAscii does: names that compare equal have to start probing at the
// same slot, or Find would miss them.
std::size_t TNameIndex::Hash(std::string_view name) noexcept {
    std::size_t h = 14695981039346656037ull; // FNV-1a over the lower-cased bytes
    for (char c : name) {
        h ^= LowerAscii(static_cast<unsigned char>(c));
        h *= 1099511628211ull;
    }
    return h;
}

// Doubles the table and inserts the names afresh, since a slot depends on the table size. The size
// starts at 16 and stays a power of two, which the masks in Add and Find rely on. Add counts the
// entries again, hence the reset.
void TNameIndex::Grow() {
    std::vector<TSlot> old = std::move(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, TSlot{});
    count_ = 0;
    for (const TSlot& s : old)
        if (s.Name) Add(s.Name, s.Row);
}

// Open addressing with linear probing. The slot keeps the name pointer, not a copy, so the text
// must outlive the index.
void TNameIndex::Add(const char* name, const void* row) {
    // Keeps the table at most half full, so each probe loop meets an empty slot and ends. With 16
    // slots the eighth name fits (8 * 2 = 16); a ninth gives 18 and grows the table to 32 first.
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    const std::string_view key(name);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
        TSlot& s = slots_[i];
        if (!s.Name) {
            s = TSlot{name, key.size(), row};
            ++count_;
            return;
        }
        if (SameAscii(key, s.Name, s.Length)) return; // the first row of a name wins
    }
}

const void* TNameIndex::Find(std::string_view name) const noexcept {
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = Hash(name) & mask;; i = (i + 1) & mask) {
        const TSlot& s = slots_[i];
        // Names are never removed, so an empty slot proves that the name is absent: Add would have
        // used it.
        if (!s.Name) return nullptr;
        if (SameAscii(name, s.Name, s.Length)) return s.Row;
    }
}

// Double-checked creation: the acquire load pairs with the release store below, so a reader that
// sees the pointer also sees the filled table. After the first call no lock is taken.
const TNameIndex& TClassInfo::PublishedIndex() const {
    if (const TNameIndex* index = PublishedIndex_.load(std::memory_order_acquire)) return *index;
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    // Another thread may have built the index while this one waited. Relaxed is enough here
    // because the mutex already orders the two.
    if (const TNameIndex* index = PublishedIndex_.load(std::memory_order_relaxed)) return *index;
    // Owned until published: if an Add runs out of memory, the partial index is freed and a later
    // call starts again.
    auto index = std::make_unique<TNameIndex>();
    // Own rows first, then each ancestor's: the first match of the walk the
    // look-up stands for.
    for (TClass c = this; c; c = c->Parent)
        for (const TPropInfo& p : c->Props)
            if (p.Published) index->Add(p.Name, &p);
    PublishedIndex_.store(index.get(), std::memory_order_release);
    return *index.release(); // lives as long as the class record: the whole process
}

// The flag counts for descendants too: one class in the chain that sets it is enough. A null class
// gives false, which also protects GetPropInfo from using it.
bool HasPropInfo(TClass cls) noexcept {
    for (; cls; cls = cls->Parent)
        if (cls->HasPropInfo) return true;
    return false;
}

const TPropInfo* GetPropInfo(TClass cls, const std::string& name) noexcept {
    if (!HasPropInfo(cls)) return nullptr;
    try {
        return static_cast<const TPropInfo*>(cls->PublishedIndex().Find(name));
    } catch (...) {
        return nullptr; // no memory for the index: nothing can be found
    }
}

const TPropInfo* GetPropInfo(const TObject* obj, const std::string& name) noexcept {
    return obj ? GetPropInfo(obj->ClassType(), name) : nullptr;
}

// Lists the root's rows first and the class's own last. A redeclared property takes over its
// ancestor's place: a parent with A, B and a child with B, C give A, the child's B, C.
std::vector<const TPropInfo*> GetPropInfos(TClass cls) {
    std::vector<const TPropInfo*> result;
    if (!HasPropInfo(cls)) return result;
    std::vector<TClass> chain;
    for (; cls; cls = cls->Parent)
        chain.push_back(cls);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const TPropInfo& p : (*it)->Props) {
            // An unpublished redeclaration is passed over, so the ancestor's published row stays
            // in the list.
            if (!p.Published) continue;
            auto inherited = std::find_if(result.begin(), result.end(), [&](const TPropInfo* r) {
                return SameText(r->Name, p.Name);
            });
            if (inherited != result.end())
                *inherited = &p;
            else
                result.push_back(&p);
        }
    return result;
}

namespace {

[[noreturn]] void InvalidPropertyType(const TPropInfo* info) {
    throw EPropertyError(Format("Invalid property type: %s", {info->TypeName}));
}

[[noreturn]] void ReadOnly() {
    throw EPropertyError("Property is read-only");
}

// A null object has no row either, so access by name reports that the property does not exist,
// while access by row reports nil.
const TPropInfo* Find(const TObject* obj, const std::string& name) {
    const TPropInfo* info = GetPropInfo(obj, name);
    if (!info) throw EPropertyError(Format("Property %s does not exist", {name}));
    return info;
}

void CheckRow(const TObject* obj, const TPropInfo* info) {
    if (!obj || !info) throw EPropertyError("Property access on nil");
}

// Checks a row handed in by the caller and returns the getter / setter of
// the asked family.
template <class F> F Getter(const TObject* obj, const TPropInfo* info, F TPropAccess::*field) {
    CheckRow(obj, info);
    // The member pointer selects one family's function. A null one means the property is of
    // another family, such as a string read as an ordinal.
    F f = info->Access.*field;
    if (!f) InvalidPropertyType(info);
    return f;
}

template <class F, class G>
F Setter(const TObject* obj, const TPropInfo* info, F TPropAccess::*field, G TPropAccess::*getter) {
    CheckRow(obj, info);
    // The getter is tested first to tell two failures apart: without one the family is wrong; with
    // a getter but no setter the property is read-only.
    if (!(info->Access.*getter)) InvalidPropertyType(info);
    F f = info->Access.*field;
    if (!f) ReadOnly();
    return f;
}

} // namespace

std::int64_t GetOrdProp(const TObject* obj, const TPropInfo* info) {
    return Getter(obj, info, &TPropAccess::GetOrd)(obj);
}
void SetOrdProp(TObject* obj, const TPropInfo* info, std::int64_t value) {
    Setter(obj, info, &TPropAccess::SetOrd, &TPropAccess::GetOrd)(obj, value);
}
double GetFloatProp(const TObject* obj, const TPropInfo* info) {
    return Getter(obj, info, &TPropAccess::GetFloat)(obj);
}
void SetFloatProp(TObject* obj, const TPropInfo* info, double value) {
    Setter(obj, info, &TPropAccess::SetFloat, &TPropAccess::GetFloat)(obj, value);
}
std::string GetStrProp(const TObject* obj, const TPropInfo* info) {
    return Getter(obj, info, &TPropAccess::GetStr)(obj);
}
void SetStrProp(TObject* obj, const TPropInfo* info, const std::string& value) {
    Setter(obj, info, &TPropAccess::SetStr, &TPropAccess::GetStr)(obj, value);
}
TMethod GetMethodProp(const TObject* obj, const TPropInfo* info) {
    return Getter(obj, info, &TPropAccess::GetMethod)(obj);
}
void SetMethodProp(TObject* obj, const TPropInfo* info, TMethod value) {
    Setter(obj, info, &TPropAccess::SetMethod, &TPropAccess::GetMethod)(obj, value);
}
Variant GetVariantProp(const TObject* obj, const TPropInfo* info) {
    return Getter(obj, info, &TPropAccess::GetVariant)(obj);
}
void SetVariantProp(TObject* obj, const TPropInfo* info, const Variant& value) {
    Setter(obj, info, &TPropAccess::SetVariant, &TPropAccess::GetVariant)(obj, value);
}

std::int64_t GetOrdProp(const TObject* obj, const std::string& name) {
    return GetOrdProp(obj, Find(obj, name));
}
void SetOrdProp(TObject* obj, const std::string& name, std::int64_t value) {
    SetOrdProp(obj, Find(obj, name), value);
}
double GetFloatProp(const TObject* obj, const std::string& name) {
    return GetFloatProp(obj, Find(obj, name));
}
void SetFloatProp(TObject* obj, const std::string& name, double value) {
    SetFloatProp(obj, Find(obj, name), value);
}
std::string GetStrProp(const TObject* obj, const std::string& name) {
    return GetStrProp(obj, Find(obj, name));
}
void SetStrProp(TObject* obj, const std::string& name, const std::string& value) {
    SetStrProp(obj, Find(obj, name), value);
}
TMethod GetMethodProp(const TObject* obj, const std::string& name) {
    return GetMethodProp(obj, Find(obj, name));
}
void SetMethodProp(TObject* obj, const std::string& name, TMethod value) {
    SetMethodProp(obj, Find(obj, name), value);
}
Variant GetVariantProp(const TObject* obj, const std::string& name) {
    return GetVariantProp(obj, Find(obj, name));
}
void SetVariantProp(TObject* obj, const std::string& name, const Variant& value) {
    SetVariantProp(obj, Find(obj, name), value);
}

// The value indexes the name table from 0; a null row or a value outside the table gives an empty
// string.
std::string GetEnumName(const TPropInfo* info, int value) {
    if (!info || value < 0 || static_cast<std::size_t>(value) >= info->EnumNames.size()) return "";
    return info->EnumNames[static_cast<std::size_t>(value)];
}

// The reverse of GetEnumName, ignoring case. -1 means no match, and the first of equal names wins.
int GetEnumValue(const TPropInfo* info, const std::string& name) {
    if (!info) return -1;
    for (std::size_t i = 0; i < info->EnumNames.size(); ++i)
        if (SameText(info->EnumNames[i], name)) return static_cast<int>(i);
    return -1;
}

} // namespace vcl

namespace vcl {

// Without defaults the stored signature is returned as it is; otherwise the argument list is
// rebuilt with "=value" after each optional argument, and the result part is kept.
std::string MethodSignature(const TMethodInfo& m) {
    std::string s = m.Signature ? m.Signature() : "() -> None";
    if (m.DefaultCount() <= 0 || !m.ArgType) return s;
    // The result part is what follows the argument list.
    const std::size_t close = s.find(") -> ");
    std::string out = "(";
    for (int i = 0; i < m.MaxArgs; ++i) {
        if (i) out += ", ";
        out += m.ArgType(i);
        // Defaults belong to the trailing arguments. With MinArgs 1 and MaxArgs 3, argument 0 has
        // none, argument 1 takes Defaults[0] and argument 2 Defaults[1].
        const int d = i - m.MinArgs;
        if (d < 0) continue;
        const TArgDefault& a = m.Defaults[d];
        out += '=';
        switch (a.Kind) {
        case TArgDefault::Int:
            out += std::to_string(a.I);
            break;
        case TArgDefault::Bool:
            out += a.I ? "True" : "False";
            break;
        case TArgDefault::Float: {
            char buf[32];
            // 17 significant digits bring back the same double when read again, at the price of
            // 0.1 showing as 0.10000000000000001. The longest result is 24 characters, so the
            // buffer suffices.
            std::snprintf(buf, sizeof buf, "%.17g", a.F);
            out += buf;
            break;
        }
        case TArgDefault::Str:
            out += '\'';
            // Quotes and backslashes get a backslash so that they do not end or alter the literal:
            // it's becomes 'it\'s'. A null string prints as ''.
            for (const char* c = a.S; c && *c; ++c)
                out += (*c == '\'' || *c == '\\') ? std::string{'\\', *c} : std::string{*c};
            out += '\'';
            break;
        case TArgDefault::Nil:
            out += "None";
            break;
        }
    }
    // The tail starts at the closing parenthesis, so "(int) -> bool" supplies ") -> bool"; if the
    // pattern is absent, only the parenthesis is added.
    return out + (close == std::string::npos ? std::string(")") : s.substr(close));
}

} // namespace vcl
