#pragma once

#include "core/utils/json.h"

#include <string>

// A register context as the server sends it: `products` products with two variants each, one
// stock balance per variant, names in Arabic and English, codes, images and categories.
inline tpos::Json benchCatalogueReply(int products) {
    tpos::Json reply = tpos::Json::object();
    reply["store"] = tpos::Json::object({{"id", "s-1"}});
    tpos::Json list = tpos::Json::array();
    tpos::Json balances = tpos::Json::array();
    for (int i = 0; i < products; ++i) {
        const std::string n = std::to_string(i);
        tpos::Json product = tpos::Json::object();
        product["id"] = i + 1;
        product["name"] = "Product " + n;
        product["name_ar"] = "منتج " + n;
        product["name_en"] = "Product " + n;
        product["price"] = "1.250";
        product["category_id"] = std::to_string(i % 40);
        product["sku"] = "SKU-" + n;
        product["barcode"] = std::to_string(6281000000000LL + i);
        product["image_url"] = "https://cdn.example/p/" + n + ".jpg";
        product["track_inventory"] = "yes";
        product["is_active"] = true;
        tpos::Json variants = tpos::Json::array();
        for (const char* size : {"S", "L"}) {
            const std::string vid = n + "-" + size;
            tpos::Json variant = tpos::Json::object();
            variant["id"] = vid;
            variant["name"] = size;
            variant["name_ar"] = std::string("مقاس ") + size;
            variant["price_fils"] = 1250 + (size[0] == 'L' ? 500 : 0);
            variant["sku"] = "SKU-" + vid;
            variant["barcode"] = std::to_string(7281000000000LL + i * 2 + (size[0] == 'L'));
            variant["is_active"] = 1;
            variants.push_back(std::move(variant));
            balances.push_back(
                tpos::Json::object({{"product_id", i + 1}, {"product_variant_id", vid}, {"quantity", "12"}}));
        }
        product["variants"] = std::move(variants);
        list.push_back(std::move(product));
    }
    reply["products"] = std::move(list);
    reply["stock_balances"] = std::move(balances);
    return reply;
}
