package com.tarnwick.util;

import java.util.HashMap;
import java.util.Map;
import java.util.concurrent.atomic.AtomicInteger;

/**
 * A file's attribute flags by index, and its extended attributes as opaque blocks by
 * platform key. Every flag starts false.
 */
public class FileAttributes {
    public static final int OWNER_READABLE = 0;
    public static final int GROUP_READABLE = 1;
    public static final int WORLD_READABLE = 2;
    public static final int OWNER_WRITEABLE = 3;
    public static final int GROUP_WRITEABLE = 4;
    public static final int WORLD_WRITEABLE = 5;
    public static final int OWNER_EXECUTABLE = 6;
    public static final int GROUP_EXECUTABLE = 7;
    public static final int WORLD_EXECUTABLE = 8;
    public static final int HIDDEN = 9;
    public static final int SYSTEM = 10;
    public static final int ARCHIVE = 11;
    public static final int FLAG_COUNT = 12;

    /** The platform key of OS/2's extended attributes. */
    public static final int OS2 = 2;

    /**
     * For tests of the native side: the method that throws an IllegalStateException named
     * "FileAttributes." + the method instead of doing its work ("<init>",
     * "setAttributeState", "getAttributeState", "getExtended" or "setExtended"), or null.
     */
    public static volatile String throwingMethod = null;
    /** Calls of those five methods (the constructor included) since the last reset. */
    public static final AtomicInteger calls = new AtomicInteger();

    private final boolean[] states = new boolean[FLAG_COUNT];
    private final Map<Short, byte[]> extended = new HashMap<>();

    public FileAttributes() {
        called("<init>");
    }

    private static void called(String method) {
        calls.incrementAndGet();
        if (method.equals(throwingMethod)) {
            throw new IllegalStateException("FileAttributes." + method);
        }
    }

    public void setAttributeState(int index, boolean state) {
        called("setAttributeState");
        states[index] = state;
    }

    public boolean getAttributeState(int index) {
        called("getAttributeState");
        return states[index];
    }

    public byte[] getExtended(short key) {
        called("getExtended");
        return extended.get(key);
    }

    public void setExtended(short key, byte[] block) {
        called("setExtended");
        if (block == null) {
            extended.remove(key);
        } else {
            extended.put(key, block);
        }
    }

    /** The flags as a string of 0 and 1 in index order, for checks (not counted). */
    public String flagString() {
        StringBuilder text = new StringBuilder();
        for (boolean state : states) {
            text.append(state ? '1' : '0');
        }
        return text.toString();
    }
}
