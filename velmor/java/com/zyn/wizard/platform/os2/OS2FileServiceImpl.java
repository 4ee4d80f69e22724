package com.zyn.wizard.platform.os2;

import com.tarnwick.util.FileAttributes;

/** Files, drives, locks and the temporary directory, served by the native library. */
public class OS2FileServiceImpl {
    static {
        System.loadLibrary("velmor");
    }

    public native boolean unsetFileReadOnly(String path);

    public native void OS2SetFileCreated(String path, int day, int month, int year,
                                         int hours, int minutes, int twoSeconds);

    public native void OS2SetFileModified(String path, int day, int month, int year,
                                          int hours, int minutes, int twoSeconds);

    public native FileAttributes getFileAttributes(String path);

    public native void setFileAttributes(String path, FileAttributes attributes);

    public native String[] getPartitionNames();

    public native boolean verifyPartition(String drive);

    public native String getPartitionFreeSpaceString(String drive);

    public native String OS2GetPartitionType(String drive);

    public native String getPartitionFormat(String drive);

    public native boolean isFileLocked(String path);

    public native boolean isDirectoryWritable(String directory);

    public native String getTempDirectory();
}
