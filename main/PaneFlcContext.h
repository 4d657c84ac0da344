// The format-logic check's context in the main window: the database whose
// check format applies is that of the current pane.
#pragma once

#include "format/FormatLogicCheck.h"

struct TBooksState;

class TPaneFlcContext : public TFlcContext {
public:
    explicit TPaneFlcContext(const TBooksState &state) : state_(state) {}
    std::string CurrentDatabase() const override;

private:
    const TBooksState &state_;
};

// Installs the context for the window's life and takes it out with the window.
class TScopedFlcContext {
public:
    explicit TScopedFlcContext(const TBooksState &state);
    ~TScopedFlcContext();
    TScopedFlcContext(const TScopedFlcContext &) = delete;
    TScopedFlcContext &operator=(const TScopedFlcContext &) = delete;

private:
    TPaneFlcContext context_;
};
