// Builds class files byte by byte, so tests can state exactly what a reader meets:
// odd versions, unknown tags, truncated tables, hostile counts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Keeps the constant pool and the body in two separate buffers, so constants may still be added
// after body bytes are written; both only meet in Head and Build.
class ClassFileBuilder {
public:
    using Bytes = std::vector<std::uint8_t>;

    ClassFileBuilder& U8(int v) { out.push_back(static_cast<std::uint8_t>(v)); return *this; }
    // High byte first; U8 keeps only the low 8 bits, so U16(0x1234) pushes 0x12 then 0x34 and any
    // bits above 16 are lost.
    ClassFileBuilder& U16(int v) { return U8(v >> 8).U8(v); }
    ClassFileBuilder& U32(std::uint32_t v) { return U16(int(v >> 16)).U16(int(v & 0xFFFF)); }
    ClassFileBuilder& Raw(const Bytes& b) { out.insert(out.end(), b.begin(), b.end()); return *this; }

    // Constant pool entries are collected apart and numbered from 1.
    int Utf8(const std::string& s)
    {
        // Tag 1, then the string's byte count as two bytes (a longer string wraps to its low 16
        // bits), then the bytes as given, with no conversion.
        Bytes e{1, std::uint8_t(s.size() >> 8), std::uint8_t(s.size())};
        e.insert(e.end(), s.begin(), s.end());
        return Add(e);
    }
    // The name's Utf8 entry is added first, so the Class or String index is one past it: in an
    // empty builder Class("T") puts "T" at 1 and returns 2.
    int Class(const std::string& name) { int n = Utf8(name); return Add({7, Hi(n), Lo(n)}); }
    int String(const std::string& text) { int n = Utf8(text); return Add({8, Hi(n), Lo(n)}); }
    int Integer(std::int32_t v) { return Add({3, B(v >> 24), B(v >> 16), B(v >> 8), B(v)}); }
    int Long(std::uint32_t high, std::uint32_t low)
    {
        int index = Add({5, B(high >> 24), B(high >> 16), B(high >> 8), B(high), B(low >> 24),
                         B(low >> 16), B(low >> 8), B(low)});
        // No bytes are written for the second index; only the counter moves.
        ++next;   // a Long takes two indexes
        return index;
    }
    int NameAndType(const std::string& name, const std::string& type)
    {
        int n = Utf8(name), t = Utf8(type);
        return Add({12, Hi(n), Lo(n), Hi(t), Lo(t)});
    }
    // Adds six entries in all (Utf8 and Class for cls, two Utf8s and the NameAndType, then the
    // ref); tag picks Fieldref, Methodref and so on.
    int Ref(int tag, const std::string& cls, const std::string& name, const std::string& type)
    {
        int c = Class(cls), nt = NameAndType(name, type);
        return Add({std::uint8_t(tag), Hi(c), Lo(c), Hi(nt), Lo(nt)});
    }

    // magic, version, constant pool.
    Bytes Head(int major = 45, int minor = 3, std::uint32_t magic = 0xCAFEBABE) const
    {
        // The count written is next, one more than the indexes used, as the class-file format
        // counts it; access flags and everything after come from the body.
        Bytes b{B(magic >> 24), B(magic >> 16), B(magic >> 8), B(magic), Hi(minor), Lo(minor),
                Hi(major), Lo(major), Hi(next), Lo(next)};
        b.insert(b.end(), pool.begin(), pool.end());
        return b;
    }
    // Head() followed by what was written with U8/U16/U32/Raw.
    Bytes Build(int major = 45, int minor = 3) const
    {
        Bytes b = Head(major, minor);
        b.insert(b.end(), out.begin(), out.end());
        return b;
    }

    // Creates the folder chain first, so tests can write into a fresh subfolder.
    static void Write(const std::filesystem::path& file, const Bytes& bytes)
    {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream f(file, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

private:
    static std::uint8_t B(std::uint32_t v) { return static_cast<std::uint8_t>(v & 0xFF); }
    static std::uint8_t Hi(int v) { return static_cast<std::uint8_t>((v >> 8) & 0xFF); }
    static std::uint8_t Lo(int v) { return static_cast<std::uint8_t>(v & 0xFF); }
    // Returns the index the entry got and advances the counter; nothing is shared, so the same
    // string added twice gets two entries.
    int Add(const Bytes& entry)
    {
        pool.insert(pool.end(), entry.begin(), entry.end());
        return next++;
    }

    Bytes pool;
    Bytes out;
    int next = 1;
};
