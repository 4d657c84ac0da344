/*
 * Installs, for a scoped object's life, a check context naming the current pane's database.
 */
#include "main/PaneFlcContext.h"

#include "main/BooksState.h"

std::string TPaneFlcContext::CurrentDatabase() const {
    return state_.CurrentPaneRecord().DbName;
}

TScopedFlcContext::TScopedFlcContext(const TBooksState &state) : context_(state) {
    SetFlcContext(&context_);
}

TScopedFlcContext::~TScopedFlcContext() {
    SetFlcContext(nullptr);
}
