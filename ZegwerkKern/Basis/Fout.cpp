/*
 * Turns a stored exception into its what() text by rethrowing it; a null pointer gives an empty
 * string.
 */
#include "Basis/Fout.h"

namespace zegwerk {

std::string beschrijving(const std::exception_ptr& fout) {
    if (!fout) return {};
    try {
        std::rethrow_exception(fout);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "onbekende fout";
    }
}

} // namespace zegwerk
