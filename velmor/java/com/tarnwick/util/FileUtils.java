package com.tarnwick.util;

/**
 * Supplies new temporary file names in the OS/2 form. The directory is an OS/2 path set by
 * the caller (by default the system property "os2.tempdir", else "C:\TEMP"); a null
 * directory makes createTempFile fail with null.
 */
public class FileUtils {
    public static String directory = System.getProperty("os2.tempdir", "C:\\TEMP");
    /** For tests of the native side: createTempFile throws IllegalStateException instead. */
    public static volatile boolean throwing = false;
    private static int counter = 0;

    /** Starts the names again at hold1.tmp. */
    public static synchronized void reset() {
        counter = 0;
    }

    public static synchronized String createTempFile() {
        if (throwing) {
            throw new IllegalStateException("FileUtils.createTempFile");
        }
        if (directory == null) {
            return null;
        }
        counter++;
        String separator = directory.endsWith("\\") ? "" : "\\";
        return directory + separator + "hold" + counter + ".tmp";
    }
}
