package com.norvo.builder.tool;

import java.nio.charset.StandardCharsets;
import java.security.SecureRandom;
import java.util.Locale;
import java.util.SplittableRandom;
import java.util.UUID;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * Random (version 4) GUIDs in the form the installer's tables expect: braces, upper case. A build
 * needs one per file, and the system's secure random source costs about as much per GUID as the
 * rest of a file's description, so it only seeds two fast generators, one per half of the GUID:
 * 128 bits of fresh seed per build keep GUIDs of different builds apart.
 */
final class Guids {
    private static final char[] HEX = "0123456789ABCDEF".toCharArray();
    private static final Pattern GUID = Pattern.compile(
            "\\{?([0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12})\\}?");
    private final SplittableRandom high;
    private final SplittableRandom low;

    Guids() {
        SecureRandom seed = new SecureRandom();
        high = new SplittableRandom(seed.nextLong());
        low = new SplittableRandom(seed.nextLong());
    }

    String next() {
        long h = (high.nextLong() & ~0xf000L) | 0x4000L;  // version 4: random
        long l = (low.nextLong() & ~(0xcL << 60)) | (0x8L << 60);  // the variant of RFC 4122
        StringBuilder text = new StringBuilder(38).append('{');
        hex(text, h >>> 32, 8).append('-');
        hex(text, h >>> 16, 4).append('-');
        hex(text, h, 4).append('-');
        hex(text, l >>> 48, 4).append('-');
        hex(text, l, 12);
        return text.append('}').toString();
    }

    /** A GUID the user gave, with or without braces, in the tables' form. */
    static String parse(String text) {
        Matcher m = GUID.matcher(text);
        if (!m.matches()) {
            throw new IllegalArgumentException("'" + text + "' is not a GUID (XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX)");
        }
        return "{" + m.group(1).toUpperCase(Locale.ROOT) + "}";
    }

    /** The same GUID for the same texts (name-based, version 3): builds of one product share it. */
    static String derived(String... parts) {
        byte[] name = String.join("\0", parts).getBytes(StandardCharsets.UTF_8);
        return "{" + UUID.nameUUIDFromBytes(name).toString().toUpperCase(Locale.ROOT) + "}";
    }

    /** The low `digits` hex digits of value. */
    private static StringBuilder hex(StringBuilder text, long value, int digits) {
        for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
            text.append(HEX[(int) (value >>> shift) & 0xf]);
        }
        return text;
    }
}
