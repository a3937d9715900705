#pragma once
// Shared by the engine tests: where the interpreters of the test matrix are,
// the stand-in libraries, captured message boxes and a recording client.

#include "engine/PythonEngine.h"
#include "engine/Version.h"

#include "vcl/OS.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <glob.h>
#include <memory>
#include <string>
#include <vector>

namespace pyhost::test {

/// The interpreter versions every interpreter test runs against; "" is the
/// default `DllName` (the Python the project was configured with).
inline const std::vector<std::string> kPythonVersions = {"",     "3.8",  "3.9", "3.10",
                                                         "3.11", "3.12", "3.13"};

/// Test-name suffix of a version: "Default", "Py3_10", …
inline std::string VersionName(const testing::TestParamInfo<std::string>& info) {
    if (info.param.empty()) return "Default";
    std::string name = "Py" + info.param;
    for (char& c : name)
        if (c == '.') c = '_';
    return name;
}

/// The library of CPython `version`, or "" when this machine has none.
/// PYHOST_TEST_PYTHONS (colon-separated paths) replaces the built-in
/// candidate locations.
inline std::string FindPython(const std::string& version) {
    if (version.empty()) return DefaultPythonDll();
    const std::string file = "libpython" + version + ".so.1.0";
    namespace fs = std::filesystem;
    std::error_code ec;
    if (const char* list = std::getenv("PYHOST_TEST_PYTHONS")) {
        std::string paths = list;
        for (std::size_t start = 0; start <= paths.size();) {
            std::size_t end = paths.find(':', start);
            if (end == std::string::npos) end = paths.size();
            const fs::path p = paths.substr(start, end - start);
            if (p.filename() == file && fs::exists(p, ec)) return p.string();
            start = end + 1;
        }
        return {};
    }
    const char* home = std::getenv("HOME");
    std::vector<std::string> patterns;
    if (home)
        patterns.push_back(std::string(home) + "/.pyenv/versions/" + version + ".*/lib/" + file);
    patterns.push_back("/usr/lib/*-linux-gnu/" + file);
    patterns.push_back("/usr/lib/" + file);
    patterns.push_back("/usr/local/lib/" + file);
    patterns.push_back("/opt/python*/lib/" + file);
    for (const std::string& pattern : patterns) {
        glob_t found{};
        std::string best;
        if (glob(pattern.c_str(), 0, nullptr, &found) == 0 && found.gl_pathc > 0)
            best = found.gl_pathv[found.gl_pathc - 1]; // the newest patch release sorts last
        globfree(&found);
        if (!best.empty()) return best;
    }
    return {};
}

/// Path of a stand-in interpreter library built by the test suite.
inline std::string StandIn(const std::string& name) {
    return std::string(PYHOST_STANDIN_DIR) + "/libpyhost_standin_" + name + ".so";
}

/// Captures message boxes (text and style) while alive.
class TMessageCapture {
public:
    struct TBox {
        std::string Text, Caption;
        unsigned Flags;
    };
    TMessageCapture() {
        previous_ = vcl::SetMessageBoxHandler(
            [this](const std::string& text, const std::string& caption, unsigned flags) {
                Boxes.push_back({text, caption, flags});
                return vcl::IDOK;
            });
    }
    ~TMessageCapture() { vcl::SetMessageBoxHandler(std::move(previous_)); }
    std::vector<TBox> Boxes;

private:
    vcl::TMessageBoxHandler previous_;
};

/// A client that records what the engine does to it, and what the
/// interpreter looked like at that moment.
class TRecordingClient : public IEngineClient {
public:
    TRecordingClient(std::string name, std::vector<std::string>& log)
        : name_(std::move(name)), log_(log) {}
    void Initialize() override {
        log_.push_back(name_ + ".Initialize" + Running());
        initialized_ = true;
    }
    void Finalize() override {
        log_.push_back(name_ + ".Finalize" + Running());
        initialized_ = false;
    }
    void ClearEngine() override { log_.push_back(name_ + ".ClearEngine"); }
    bool Initialized() const override { return initialized_; }
    const std::string& ClientName() const override { return name_; }
    void MarkInitialized() { initialized_ = true; }

private:
    static std::string Running() {
        TPythonEngine* e = PythonEngineOrNull();
        return e && e->Py_IsInitialized && e->Py_IsInitialized() ? "(running)" : "(stopped)";
    }
    std::string name_;
    std::vector<std::string>& log_;
    bool initialized_ = false;
};

/// A running interpreter of one version of the matrix (skipped when absent).
class RunningInterpreterTest : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        const std::string dll = FindPython(GetParam());
        if (dll.empty()) GTEST_SKIP() << "no CPython " << GetParam() << " on this machine";
        engine_ = std::make_unique<TPythonEngine>(nullptr);
        engine_->DllName = dll;
        engine_->LoadDll();
        ASSERT_TRUE(engine_->Initialized());
        globals_ = engine_->PyModule_GetDict(engine_->PyImport_AddModule("__main__"));
    }
    void TearDown() override { engine_.reset(); }
    /// Runs statements in __main__; fails the test when they raise.
    void Run(const char* code) {
        PPyObject r = engine_->PyRun_String(code, py::kFileInput, globals_, globals_);
        if (!r) engine_->PyErr_Print();
        ASSERT_NE(r, nullptr) << code;
        engine_->Py_DECREF(r);
    }
    /// Evaluates an expression in __main__ (new reference; null on error).
    PPyObject Eval(const char* expr) {
        return engine_->PyRun_String(expr, py::kEvalInput, globals_, globals_);
    }
    /// repr of an object as text ("<null>" for null).
    std::string Repr(PPyObject ob) {
        if (!ob) return "<null>";
        PPyObject r = engine_->PyObject_Repr(ob);
        std::string text = r ? engine_->PyUnicode_AsUTF8(r) : "<repr failed>";
        engine_->Py_XDECREF(r);
        return text;
    }
    std::unique_ptr<TPythonEngine> engine_;
    PPyObject globals_ = nullptr;
};

} // namespace pyhost::test
