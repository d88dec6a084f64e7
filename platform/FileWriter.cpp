#include "FileWriter.h"

#include "Files.h"

void FileWriter::Queue::put(const QString& path, const QByteArray& bytes, Done done)
{
    for (Job& job : jobs_) {
        if (job.path == path) {
            job.bytes = bytes;
            job.done = std::move(done);
            return;
        }
    }
    jobs_.push_back(Job{path, bytes, std::move(done)});
}

std::optional<FileWriter::Job> FileWriter::Queue::take()
{
    if (jobs_.empty())
        return std::nullopt;
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    return job;
}

bool FileWriter::writeNow(const Job& job, QString* whyNot)
{
    return Files::replaceAtomically(job.path, job.bytes, whyNot);
}

void FileWriter::tell(const Job& job, bool written, const QString& whyNot)
{
    if (written)
        Files::reportSaveSuccess(job.path);
    else
        Files::reportSaveFailure(job.path, whyNot);
    if (job.done)
        job.done(written);
}
