/*
 * Keeps one process-wide ProductInfo, built with its defaults on first use and replaced whole by
 * Set.
 */
#include "platform/os/Product.h"

namespace eng {

namespace {
ProductInfo& Current() {
    static ProductInfo info;
    return info;
}
} // namespace

const ProductInfo& Product::Get() {
    return Current();
}

void Product::Set(ProductInfo info) {
    Current() = std::move(info);
}

} // namespace eng
